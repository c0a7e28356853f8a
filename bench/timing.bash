# Timing helpers of the benchmark scripts (sourced; not a benchmark).
# Wall-clock and processor time (user + system, of every process of a
# pipeline) in milliseconds; the best of the rounds counts. On a machine
# shared with other work the processor times are the steadier measure.
TIMEFORMAT='%R %U %S'
timed() { { time "$@" >/dev/null 2>&1 </dev/null; } 2>&1 | awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }'; }
best() { # name wall cpu: keeps the smaller of each in best_<name>_wall / _cpu
  local w="best_$1_wall" c="best_$1_cpu"
  if [ -z "${!w}" ] || (($2 < ${!w})); then printf -v "$w" %d "$2"; fi
  if [ -z "${!c}" ] || (($3 < ${!c})); then printf -v "$c" %d "$3"; fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }
secs() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 1000 }'; }
