#!/bin/bash
# What one call of linkbudget-cli costs, beside a minimal C program that
# prints two numbers: wall time per call (mean of many, one core) and peak
# memory.  usage: cli_call.sh <build folder> [calls]
set -euo pipefail
cli=$1/linkbudget-cli
calls=${2:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include <stdio.h>\nint main(void) { puts("9949 995"); return 0; }\n' \
  >"$work/two.c"
cc -O2 "$work/two.c" -o "$work/two"
# The least a C++ program pays: loading and relocating libstdc++.
printf '#include <iostream>\nint main() { std::cout << "9949 995\\n"; }\n' \
  >"$work/two.cpp"
c++ -O2 "$work/two.cpp" -o "$work/two++"
printf '20,-100,2400,-20,0,0\n' >"$work/line.csv"

# Mean wall time of one call in microseconds, over $calls calls on core 1.
per_call() {
  taskset -c 1 bash -c '
    calls=$1; input=$2; shift 2
    start=$(date +%s%N)
    for ((i = 0; i < calls; ++i)); do "$@" <"$input" >/dev/null; done
    echo $((($(date +%s%N) - start) / calls / 1000))' _ "$calls" "$@"
}
peak_kib() { # input command...
  local input=$1
  shift
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null <"$input" | tail -1
}

printf '%-34s %10s %8s %10s\n' "call" "us/call" "ratio" "max RSS KiB"
base=$(per_call /dev/null "$work/two")
printf '%-34s %10d %8s %10s\n' "minimal C program" "$base" "1.00" \
  "$(peak_kib /dev/null "$work/two")"
row() { # label input command...
  local label=$1 input=$2
  shift 2
  local us
  us=$(per_call "$input" "$@")
  printf '%-34s %10d %8.2f %10s\n' "$label" "$us" \
    "$(echo "$us / $base" | bc -l)" "$(peak_kib "$input" "$@")"
}
row "minimal C++ program (iostream)" /dev/null "$work/two++"
row "text, one calculation" /dev/null "$cli" 20 -100 2400 -20 0 0
row "csv, one calculation" /dev/null "$cli" --format=csv 20 -100 2400 -20 0 0
row "batch, one line" "$work/line.csv" "$cli" --batch
row "batch csv, one line" "$work/line.csv" "$cli" --batch --format=csv
