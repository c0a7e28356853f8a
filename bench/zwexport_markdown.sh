#!/bin/bash
# zwexport of a project of 1,000 Markdown texts holding 50 MB to HTML (each
# text rendered by cmark, with German typography), beside `cmark` rendering
# the same texts, converted to UTF-8 beforehand, to HTML. Prints the times
# and the ratio. $1: the folder holding the built programs.
set -e
source "$(cd "$(dirname "$0")" && pwd)/timing.bash"
source "$(cd "$(dirname "$0")" && pwd)/projects.bash"
bin="$(cd "${1:-build-bench/bin}" && pwd)"
work="$(mktemp -d /tmp/zw_bench_mdexport_XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# One text of about 51,200 bytes in CP437: paragraphs with quotes, dashes,
# emphasis, code spans and links, a list, a code block, a quote and a table,
# over and over.
{
  for i in $(seq 1 160); do
    printf 'Die K\x94nigin legt im "Fr\x81hjahr" *viele* Eier -- und die V\x94lker wachsen...\r\n'
    printf 'Mehr steht unter [Bienen](http://example.org/bienen) und in `"Code" -- so`.\r\n\r\n'
    printf -- '- ein Punkt mit **starkem** Text\r\n- noch einer mit _Betonung_\r\n  1. innen\r\n\r\n'
    printf '    eingeruckter "Code" -- bleibt\r\n\r\n'
    printf '> Ein Zitat, das "hier" steht.\r\n\r\n'
    printf '| Monat | Volk |\r\n|---|---|\r\n| M\x84rz | 12 |\r\n\r\n'
  done
} >text.tmp
head -c 51198 text.tmp >text.one
printf '\r\n' >>text.one

write_project text.one L 0
printf 'Textart=Markdown\r\n' >PROJ.ZWT
cat "${files[@]}" | iconv -f CP437 -t UTF-8 | tr -d '\r' >same.md

run_export() { rm -f proj.html && "$bin/zwexport" proj proj.html; }
run_cmark() { cmark same.md >cmark.html; }
for round in 1 2 3 4 5; do
  best export $(timed run_export)
  best cmark $(timed run_cmark)
done
if ! grep -q '<pre class="tabelle">' proj.html || ! grep -q '„Fr' proj.html; then
  echo "zwexport did not render the Markdown texts"
  exit 1
fi
size=$(stat -c %s same.md)

echo "zwexport Markdown to HTML: $size bytes of Markdown in $(secs $best_export_wall) s" \
  "(processor $(secs $best_export_cpu) s); cmark $(secs $best_cmark_wall) s" \
  "(processor $(secs $best_cmark_cpu) s); ratio $(ratio $best_export_wall $best_cmark_wall)," \
  "processor $(ratio $best_export_cpu $best_cmark_cpu) (aim <= 1.5)"
