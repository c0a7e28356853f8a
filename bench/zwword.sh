#!/bin/bash
# zwword over a project of 1,000 linked files of 20 KB each (every second one
# joined), beside `cat` of the same files. Prints both times and the ratio.
# The files carry the names the records give them (upper case, as the
# workshop creates them), so no name has to be matched regardless of case.
# $1: the folder holding the built programs.
set -e
bin="$(cd "${1:-build-bench/bin}" && pwd)"
work="$(mktemp -d /tmp/zw_bench_zwword_XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# One 20 KB text: lines of 63 characters and a paragraph break every tenth line.
line="Dies ist eine Zeile eines Kapitels, wie sie ein Autor so schreibt"
: >text.tmp
for i in $(seq 1 310); do
  if ((i % 10 == 0)); then printf '\r\n' >>text.tmp; else printf '%s\r\n' "${line:0:63}" >>text.tmp; fi
done
head -c 20480 text.tmp >text.one

# Records: heading (length byte + 160), file name (length byte + 12), editor
# position 1/1/1, width 63, indent 0, alignment B, new page 0, format 0/1.
# The bytes after a string's length carry no meaning; blanks fill them here.
text="$(cat text.one; printf x)"
text="${text%x}"
files=()
for i in $(seq -w 1 1000); do
  name="K${i}.TXT"
  printf '%s' "$text" >"$name"
  files+=("$name")
  heading="Kapitel $i"
  printf -v hlen '%03o' ${#heading}
  printf -v nlen '%03o' ${#name}
  ((10#$i % 2 == 0)) && format='\001' || format='\000'
  printf "\\$hlen%-160s\\$nlen%-12s\\001\\000\\001\\000\\001\\000\\077\\000B\\000$format" \
    "$heading" "$name"
  printf '\001\000' >&3
done >proj.tre 3>proj.tin

now() { date +%s%N; }
best_zw=999999999999
best_cat=999999999999
for round in 1 2 3 4 5; do
  t0=$(now)
  "$bin/zwword" proj wort </dev/null >/dev/null
  t1=$(now)
  cat "${files[@]}" >cat.out
  t2=$(now)
  ((t1 - t0 < best_zw)) && best_zw=$((t1 - t0))
  ((t2 - t1 < best_cat)) && best_cat=$((t2 - t1))
done

size=$(stat -c %s wort.txt)
awk -v z="$best_zw" -v c="$best_cat" -v s="$size" 'BEGIN {
  printf "zwword: %d bytes in %.3f s; cat %.3f s; ratio %.2f (aim <= 2)\n", s, z / 1e9, c / 1e9, z / c
}'
