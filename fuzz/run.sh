#!/bin/bash
# Runs every libFuzzer program of a fuzz build (make fuzz) for FUZZ_SECONDS
# seconds each (default 180), one after the other, starting from the seed
# corpus fuzz/corpus/<target>. New inputs go to <build>/corpus/<target>, so
# the repository's corpus stays as it is; an input that fails is written to
# <build>/artifacts/<target>/ and named in the summary. FUZZ_TARGETS limits
# the run to the targets named (blank-separated).
#   bash fuzz/run.sh [build-dir]
set -u
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-180}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/logs"
# The targets work in a scratch folder of their own: every path given to
# them is a full one.
build=$(cd "$build" && pwd)
status=0
for exe in "$build"/bin/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  log="$build/logs/$name.log"
  # The fuzzer may end without removing its scratch folder: it goes below
  # the build folder and is removed here.
  export TMPDIR="$build/tmp/$name"
  rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
  start=$(date +%s)
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" \
    "$build/corpus/$name" "$here/corpus/$name" >"$log" 2>&1
  code=$?
  rm -rf "$TMPDIR"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  if [ $code -eq 0 ]; then
    echo "fuzz_$name: clean, $(( $(date +%s) - start )) s, ${runs:-?} runs"
  else
    echo "fuzz_$name: FAILED (status $code) after $(( $(date +%s) - start )) s; see $log"
    ls "$build/artifacts/$name"
    status=1
  fi
done
exit $status
