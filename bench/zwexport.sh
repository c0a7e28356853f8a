#!/bin/bash
# zwexport of a project of 1,000 linked files holding 50 MB as Markdown,
# beside `cat` of the same files piped through `iconv -f CP437 -t UTF-8`;
# then zwimport of that Markdown file beside `cmark` rendering it to HTML.
# Prints the times and the ratios. $1: the folder holding the built programs.
set -e
source "$(cd "$(dirname "$0")" && pwd)/timing.bash"
source "$(cd "$(dirname "$0")" && pwd)/projects.bash"
bin="$(cd "${1:-build-bench/bin}" && pwd)"
work="$(mktemp -d /tmp/zw_bench_zwexport_XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# One text of 51,200 bytes: CP437 lines of 63 characters with umlauts and a
# few characters Markdown would read as markup, a paragraph break every
# tenth line.
line="$(printf 'Die K\x94nigin legt im Fr\x81hjahr *viele* Eier & die V\x94lker w\x84chst')"
: >text.tmp
for i in $(seq 1 800); do
  if ((i % 10 == 0)); then printf '\r\n' >>text.tmp; else printf '%s\r\n' "${line:0:63}" >>text.tmp; fi
done
head -c 51198 text.tmp >text.one
printf '\r\n' >>text.one

write_project text.one B 1


run_export() { rm -f proj.md && "$bin/zwexport" proj proj.md; }
run_iconv() { cat "${files[@]}" | iconv -f CP437 -t UTF-8 >iconv.out; }
for round in 1 2 3 4 5; do
  best export $(timed run_export)
  best iconv $(timed run_iconv)
done
size=$(stat -c %s proj.md)

# Only the import is timed: its folder is emptied before, and what that
# leaves for the disk to do is done first.
mkdir in
run_import() { cd in && "$bin/zwimport" ../proj.md NEU; local s=$?; cd ..; return $s; }
run_cmark() { cmark proj.md; }  # into /dev/null, as timed sends it
for round in 1 2 3; do
  rm -f in/* && sync
  best import $(timed run_import)
  best cmark $(timed run_cmark)
done
count=$(ls in | wc -l)
if [ "$count" -ne 1003 ]; then
  echo "zwimport made $count files, expected 1003"
  exit 1
fi

echo "zwexport: $size bytes of Markdown in $(secs $best_export_wall) s (processor $(secs $best_export_cpu) s);" \
  "cat | iconv $(secs $best_iconv_wall) s (processor $(secs $best_iconv_cpu) s);" \
  "ratio $(ratio $best_export_wall $best_iconv_wall), processor $(ratio $best_export_cpu $best_iconv_cpu) (aim <= 1.5)"
echo "zwimport: $(secs $best_import_wall) s (processor $(secs $best_import_cpu) s);" \
  "cmark to HTML $(secs $best_cmark_wall) s (processor $(secs $best_cmark_cpu) s);" \
  "ratio $(ratio $best_import_wall $best_cmark_wall), processor $(ratio $best_import_cpu $best_cmark_cpu) (aim <= 1.5)"
