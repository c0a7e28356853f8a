#!/bin/bash
# zwexport of a project of 1,000 linked files holding 50 MB as books: DOCX,
# ODT and EPUB beside pandoc turning the same content's Markdown (zwexport's
# own .md of the project) into the same format, at most a tenth of pandoc's
# time; the PDF beside groff alone on the input zwexport gives it for the
# book, at most 1.2 times. Prints the times and the ratios.
# $1: the folder holding the built programs. BOOKS_PANDOC=0 leaves pandoc
# out (it takes minutes for each format).
set -e
source "$(cd "$(dirname "$0")" && pwd)/timing.bash"
source "$(cd "$(dirname "$0")" && pwd)/projects.bash"
bin="$(cd "${1:-build-bench/bin}" && pwd)"
work="$(mktemp -d /tmp/zw_bench_books_XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# One text of 51,200 bytes: CP437 lines of 63 characters with umlauts and
# quotes, a paragraph break every tenth line.
line="$(printf 'Die K\x94nigin legt im "Fr\x81hjahr" viele Eier -- und die V\x94lker w\x84chst')"
: >text.tmp
for i in $(seq 1 800); do
  if ((i % 10 == 0)); then printf '\r\n' >>text.tmp; else printf '%s\r\n' "${line:0:63}" >>text.tmp; fi
done
head -c 51198 text.tmp >text.one
printf '\r\n' >>text.one
write_project text.one B 1
"$bin/zwexport" proj proj.md >/dev/null

report() { # format ours theirs aim what
  echo "zwexport $1: $(secs $2) s; $5 $(secs $3) s;" \
    "ratio $(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.3f", a / (b > 0 ? b : 1) }') (aim <= $4)"
}

for format in docx odt epub; do
  run_book() { rm -f "proj.$format" && "$bin/zwexport" proj "proj.$format"; }
  for round in 1 2 3; do best "$format" $(timed run_book); done
  wall="best_${format}_wall"
  if [ "${BOOKS_PANDOC:-1}" = 0 ]; then
    echo "zwexport $format: $(secs ${!wall}) s (pandoc left out)"
    continue
  fi
  run_pandoc() { pandoc -f markdown -t "$format" proj.md -o "pandoc.$format"; }
  best "pandoc_$format" $(timed run_pandoc)
  theirs="best_pandoc_${format}_wall"
  report "$format" "${!wall}" "${!theirs}" 0.10 "pandoc from Markdown"
done

# The memory of one chapter: the 50 MB as the text of one topic, each
# container format's peak memory beside the text's size (aim: at most 4
# times; it was 30 times for ODT). Needs GNU time (/usr/bin/time).
if [ -x /usr/bin/time ]; then
  mkdir one && (
    cd one
    for copy in "${files[@]}"; do cat "../$copy"; done >ONE.TXT
    heading="Ein Kapitel" name="ONE.TXT"
    printf -v hlen '%03o' ${#heading}
    printf -v nlen '%03o' ${#name}
    printf "\\$hlen%-160s\\$nlen%-12s\\001\\000\\001\\000\\001\\000\\077\\000B\\000\\001" \
      "$heading" "$name" >one.tre
    printf '\001\000' >one.tin
    size=$(stat -c %s ONE.TXT)
    for format in docx odt epub; do
      peak=$(/usr/bin/time -f %M "$bin/zwexport" one "one.$format" 2>&1 >/dev/null | tail -1)
      echo "zwexport $format, one chapter of $((size / 1048576)) MB: peak $((peak / 1024)) MB;" \
        "ratio $(awk -v a="$peak" -v b="$size" 'BEGIN { printf "%.2f", a * 1024 / b }') (aim <= 4)"
    done
  )
fi

# groff as zwexport runs it, keeping the input of the run that sets the PDF.
real_groff="$(command -v groff)"
mkdir wrap
cat >wrap/groff <<EOF
#!/bin/sh
case " \$* " in
  *" -z "*) exec "$real_groff" "\$@" ;;
esac
tee "$work/book.groff" | "$real_groff" "\$@"
EOF
chmod 755 wrap/groff
PATH="$work/wrap:$PATH" "$bin/zwexport" proj keep.pdf >/dev/null
args=(-Tpdf -P-pa4 -dpaper=a4 -t -ms -mden)
run_pdf() { rm -f proj.pdf && "$bin/zwexport" proj proj.pdf; }
run_groff() { "$real_groff" "${args[@]}" <book.groff >groff.pdf; }
for round in 1 2; do
  best pdf $(timed run_pdf)
  best groff $(timed run_groff)
done
pages=$(pdfinfo proj.pdf | awk '/^Pages:/ { print $2 }')
echo "zwexport pdf: $pages pages in $(secs $best_pdf_wall) s; groff alone $(secs $best_groff_wall) s;" \
  "ratio $(ratio $best_pdf_wall $best_groff_wall) (aim <= 1.2)"
