#!/bin/bash
# Start-up time to a viewable window and resident memory of the running
# window: an empty Qt window, the same with one label (the least a window
# with text costs), and the calculator, measured in turn in one run under
# one Xvfb (no window manager); medians and ratios.
#   usage: startup.sh <build folder> [runs]
set -euo pipefail
build=$1
runs=${2:-9}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/xvfb.sh"
log=$(mktemp)
start_xvfb "$log"
trap 'kill $XVFB_PID 2>/dev/null || true; rm -f "$log"' EXIT
export QT_QPA_PLATFORM=xcb
probe=$build/bench/startup_probe

names=(empty label calculator)
titles=("Empty Qt window" "Qt window with one label" "RF Link Budget Calculator")
programs=("$build/bench/empty_window" "$build/bench/label_window" "$build/linkbudget")
declare -A ms kib
for run in $(seq "$runs"); do
  line="run $run:"
  for i in 0 1 2; do
    read -r m k < <("$probe" "${titles[$i]}" "${programs[$i]}")
    ms[$i]+="$m " kib[$i]+="$k "
    line+=$(printf '  %s %4d ms %6d KiB' "${names[$i]}" "$m" "$k")
  done
  echo "$line"
done

median() { printf '%s\n' $1 | sort -n | sed -n "$(((runs + 1) / 2))p"; }
echo
for i in 0 1 2; do
  m[$i]=$(median "${ms[$i]}") k[$i]=$(median "${kib[$i]}")
  printf 'median of %d  %-24s %4d ms %6d KiB\n' "$runs" "${titles[$i]}" "${m[$i]}" "${k[$i]}"
done
awk -v c="${m[2]}" -v e="${m[0]}" -v l="${m[1]}" -v ck="${k[2]}" -v ek="${k[0]}" 'BEGIN {
  printf "calculator / empty window:  start-up %.2f   memory %.2f\n", c / e, ck / ek
  printf "calculator / one label:     start-up %.2f\n", c / l }'
