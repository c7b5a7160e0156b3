#!/usr/bin/env bash
# Where a build's time goes. Two uses:
#
#   As the compiler and linker launcher (tools/compiler-cache.sh puts it in
#   front of ccache when PONDERA_COMPILE_LOG names a file): runs the command
#   and appends "<cpu seconds> <wall seconds> <output file>" to that file.
#
#   tools/compile-times.sh --report <log> [lines]
#   sums the log per target and lists the costliest outputs.
#
# A cold measurement: PONDERA_COMPILE_LOG=/tmp/times.log CCACHE_DISABLE=1 \
#   PONDERA_BUILD_DIR=build-times bash tools/build.sh
set -uo pipefail

if [ "${1:-}" = "--report" ]; then
  log=${2:?usage: compile-times.sh --report <log> [lines]}
  lines=${3:-25}
  awk '{ cpu += $1; n++ } END { printf "%d steps, %.0f CPU seconds\n\n", n, cpu }' "$log"
  echo "CPU seconds per target (steps):"
  awk '{
      t = $3
      if (match(t, /CMakeFiles\/[^\/]+\.dir/)) t = substr(t, RSTART + 11, RLENGTH - 15)
      else { sub(/.*\//, "", t); t = "link " t }
      cpu[t] += $1; n[t]++
    } END { for (t in cpu) printf "%8.1f %4d  %s\n", cpu[t], n[t], t }' "$log" | sort -rn | head -n "$lines"
  echo
  echo "Costliest steps (CPU seconds, wall seconds):"
  sort -rn "$log" | head -n "$lines"
  exit 0
fi

log=${PONDERA_COMPILE_LOG:-}
start=$(date +%s.%N)
"$@"
status=$?
if [ -n "$log" ]; then
  # The second line of `times` is what this shell's children used: the
  # compiler. (In a pipe or $(...) it would report a subshell's children.)
  times > "$log.$$"
  cpu=$(awk 'NR == 2 {
      split($1, u, /[ms]/); split($2, s, /[ms]/)
      printf "%.2f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$log.$$")
  rm -f "$log.$$"
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
  out=unknown
  prev=
  for arg in "$@"; do
    [ "$prev" = "-o" ] && out=$arg
    prev=$arg
  done
  case $out in /*) ;; *) out=$PWD/$out ;; esac
  printf '%s %s %s\n' "$cpu" "$wall" "$out" >> "$log"
fi
exit $status
