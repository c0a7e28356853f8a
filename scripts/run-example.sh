#!/bin/bash
# Starts the workshop on the example project in ./scratch/example; examples/
# itself is never changed. The copy is made on the first run and kept after
# that, so that work on it is not lost; --fresh replaces it with a new copy.
#   bash scripts/run-example.sh <folder of the built programs> [--fresh]
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
work="$root/scratch/example"
if [ "$2" = "--fresh" ]; then
  rm -rf "$work"
fi
if [ -d "$work" ]; then
  echo "Das Beispiel in $work wird weiterbenutzt (neu anfangen: make run FRESH=1)."
else
  mkdir -p "$work"
  cp "$root"/examples/*.TRE "$root"/examples/*.TIN "$root"/examples/*.TXT "$work"/
  cp "$root"/examples/user.mnu "$work"/
fi
# The settings the package ships (the conveniences on), unless the example
# has its own already.
if [ ! -e "$work/zweig.ini" ]; then
  iconv -f UTF-8 -t CP437 "$root/tools/package/zweig.ini" | sed 's/$/\r/' >"$work/zweig.ini"
fi
cd "$work"
# The external menu's programs (zwdocx, zwpdf ...) are found among the built
# ones, behind the system's.
export PATH="$PATH:$bin"
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "zweig braucht ein Terminal; das Beispiel liegt in $work (zweig IMKEREI)."
  exit 0
fi
exec "$bin/zweig" IMKEREI
