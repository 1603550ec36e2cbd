#!/bin/bash
# Start-up time to a viewable window and resident memory of the running
# window: an empty Qt window and the calculator, measured alternately in
# one run under one Xvfb (no window manager), medians and ratios.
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

empty_ms=() empty_kib=() calc_ms=() calc_kib=()
for run in $(seq "$runs"); do
  read -r ms kib < <("$probe" "Empty Qt window" "$build/bench/empty_window")
  empty_ms+=("$ms") empty_kib+=("$kib")
  read -r ms kib < <("$probe" "RF Link Budget Calculator" "$build/linkbudget")
  calc_ms+=("$ms") calc_kib+=("$kib")
  printf 'run %d: empty %4d ms %6d KiB   calculator %4d ms %6d KiB\n' "$run" \
    "${empty_ms[-1]}" "${empty_kib[-1]}" "${calc_ms[-1]}" "${calc_kib[-1]}"
done

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
em=$(median "${empty_ms[@]}") ek=$(median "${empty_kib[@]}")
cm=$(median "${calc_ms[@]}") ck=$(median "${calc_kib[@]}")
printf '\nmedian of %d   empty Qt window %4d ms %6d KiB   calculator %4d ms %6d KiB\n' \
  "$runs" "$em" "$ek" "$cm" "$ck"
awk -v cm="$cm" -v em="$em" -v ck="$ck" -v ek="$ek" 'BEGIN {
  printf "ratios         start-up %.2f   memory %.2f\n", cm / em, ck / ek }'
