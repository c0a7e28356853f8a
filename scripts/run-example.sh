#!/bin/bash
# Copies the example project into ./scratch/example (fresh every time) and
# starts the workshop on it there; examples/ itself is never changed.
#   bash scripts/run-example.sh <folder of the built programs>
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
work="$root/scratch/example"
rm -rf "$work"
mkdir -p "$work"
cp "$root"/examples/*.TRE "$root"/examples/*.TIN "$root"/examples/*.TXT "$work"/
cd "$work"
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "zweig braucht ein Terminal; das Beispiel liegt in $work (zweig IMKEREI)."
  exit 0
fi
exec "$bin/zweig" IMKEREI
