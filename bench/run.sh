#!/bin/bash
# Runs every benchmark: the bench_* programs built into the given folder and
# the bench/*.sh scripts beside this one (each gets the programs' folder).
set -e
bin="$(cd "${1:-build-bench/bin}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
export ZW_BIN_DIR="$bin"
status=0
for b in "$bin"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
for s in "$here"/*.sh; do
  [ "$(basename "$s")" = run.sh ] && continue
  echo "== $(basename "$s")"
  bash "$s" "$bin" || status=1
done
exit $status
