#!/bin/bash
# Start-up time to a mapped, viewable window and resident memory of the
# running window, for the calculator and for an empty Qt window, in one
# run under one Xvfb.  usage: startup.sh <build folder> [runs]
set -euo pipefail
build=$1
runs=${2:-7}
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [[ -s "$displayfile" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$displayfile")"
export QT_QPA_PLATFORM=xcb

measure() { # executable title
  local times=() rss=()
  for _ in $(seq "$runs"); do
    local start end pid
    start=$(date +%s%N)
    "$1" >/dev/null 2>&1 &
    pid=$!
    until xwininfo -name "$2" 2>/dev/null | grep -q IsViewable; do :; done
    end=$(date +%s%N)
    sleep 1
    times+=($(((end - start) / 1000000)))
    rss+=($(awk '/VmRSS/ {print $2}' "/proc/$pid/status"))
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  local t r
  t=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  r=$(printf '%s\n' "${rss[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  printf '%-22s start-up to viewable window %4d ms   resident memory %6d KiB   (median of %d)\n' \
    "$(basename "$1")" "$t" "$r" "$runs"
}

measure "$build/bench/empty_window" "Empty Qt window"
measure "$build/linkbudget" "RF Link Budget Calculator"
