#!/bin/bash
# zwimport of Markdown documents:
# - whose headings all give one file name: 100,000 headings "Kapitel N"
#   (each with a line of text, so each gets a file) beside 10,000 of them;
#   the time per heading of the large one over that of the small one shows
#   whether naming grows with the number of texts;
# - of 20 MB of real Markdown (the repository's own README, host notes and
#   manual, one after the other until 20 MB are reached: paragraphs, lists,
#   code, tables, links), beside cmark rendering it to HTML (cmark FILE
#   >/dev/null); and, to tell
#   the file system's part, cp -r of the folder of texts zwimport made and
#   the making of the same files alone, each complete before it has its
#   name (bench_new_files: written without a name and linked, as zwimport
#   does; created under their names; a scratch folder and renames).
# $1: the folder holding the built programs.
set -e
source "$(cd "$(dirname "$0")" && pwd)/timing.bash"
bin="$(cd "${1:-build-bench/bin}" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/zw_bench_zwimport_XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

for count in 10000 100000; do
  awk -v n=$count 'BEGIN { for (i = 1; i <= n; ++i) printf "# Kapitel %d\n\nText %d\n\n", i, i }' \
    >kapitel$count.md
done

# Each run starts in an empty folder, with what the runs before left for
# the disk to do (the removal of their files above all) done first: only
# the program is timed.
fresh() { rm -rf "$1" && mkdir "$1" && sync; }
run_import() { cd in && "$bin/zwimport" "../kapitel$1.md" NEU; local s=$?; cd ..; return $s; }
for round in 1 2 3; do
  fresh in
  best small $(timed run_import 10000)
  fresh in
  best large $(timed run_import 100000)
done
count=$(ls in | wc -l)
if [ "$count" -ne 100003 ]; then
  echo "zwimport made $count files, expected 100003 (the texts, NEU.TRE, NEU.TIN and NEU.ZWT)"
  exit 1
fi

echo "zwimport, headings of one name: 100,000 in $(secs $best_large_wall) s (processor $(secs $best_large_cpu) s);" \
  "10,000 in $(secs $best_small_wall) s (processor $(secs $best_small_cpu) s);" \
  "per heading $(ratio $best_large_wall $((best_small_wall * 10))), processor $(ratio $best_large_cpu $((best_small_cpu * 10))) (aim <= 1.5)"

: >real.md
while [ "$(stat -c %s real.md)" -lt 20000000 ]; do
  cat "$here/README.md" "$here/docs/host.md" "$here/docs/handbuch.md" >>real.md
done
run_real() { cd in && "$bin/zwimport" ../real.md NEU; local s=$?; cd ..; return $s; }
run_cmark() { cmark real.md; }  # into /dev/null, as timed sends it
run_copy() { cp -r in copy; }
for round in 1 2 3; do
  fresh in
  best real $(timed run_real)
  best cmark $(timed run_cmark)
done
texts=$(($(ls in | wc -l) - 3))
for round in 1 2 3; do
  rm -rf copy && sync
  best copy $(timed run_copy)
done
echo "zwimport, $(stat -c %s real.md) bytes of real Markdown ($texts texts): $(secs $best_real_wall) s (processor $(secs $best_real_cpu) s);" \
  "cmark to HTML $(secs $best_cmark_wall) s (processor $(secs $best_cmark_cpu) s);" \
  "ratio $(ratio $best_real_wall $best_cmark_wall), processor $(ratio $best_real_cpu $best_cmark_cpu) (aim <= 1.5);" \
  "cp -r of the texts $(secs $best_copy_wall) s"
"$bin/bench_new_files" --like in
