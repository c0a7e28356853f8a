#!/bin/bash
# zwcopy of a project with 1,000 linked files of 20 KB beside cp of the same
# files. $1: folder of the built programs (zwcopy, bench_project).
set -e
bin="$(cd "${1:-$ZW_BIN_DIR}" && pwd)"
work="$(mktemp -d /tmp/zw_bench_zwcopy_XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
"$bin/bench_project" --make-copy-project "$work/src"
cd "$work/src"

now() { date +%s%N; }
best_zwcopy=999999999999
best_cp=999999999999
for run in 1 2 3 4 5; do
  rm -rf "$work/a" "$work/b"
  mkdir "$work/a" "$work/b"
  t0=$(now)
  "$bin/zwcopy" COPYBEN "$work/a" >/dev/null </dev/null
  t1=$(now)
  cp T*.TXT COPYBEN.tre COPYBEN.tin "$work/b"/
  t2=$(now)
  (( t1 - t0 < best_zwcopy )) && best_zwcopy=$((t1 - t0))
  (( t2 - t1 < best_cp )) && best_cp=$((t2 - t1))
done
count=$(ls "$work/a" | wc -l)
if [ "$count" -ne 1002 ]; then
  echo "zwcopy copied $count files, expected 1002"
  exit 1
fi
awk -v z="$best_zwcopy" -v c="$best_cp" 'BEGIN {
  printf "zwcopy 1000 files of 20 KB: %.1f ms, cp: %.1f ms, ratio %.2f (aim <= 0.8)\n",
         z / 1e6, c / 1e6, z / c }'
