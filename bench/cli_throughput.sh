#!/bin/bash
# Whole-process throughput and peak memory of linkbudget-cli on one core:
# batches in every format over 1,000,000 lines, CSV over 10,000 and
# 5,000,000 lines (memory must stay flat), sweeps of 1,000,000 points (most
# at the cap, or all within the grid), and a 100-point sweep with a plot.
# Given a second build folder, runs both alternately, each case three times,
# and prints the best time of each side by side.
# usage: cli_throughput.sh <build folder> [<build folder to compare>]
set -euo pipefail
builds=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=${ROUNDS:-$((${#builds[@]} > 1 ? 3 : 1))}

python3 - "$work" <<'PY'
import random, sys
random.seed(1)
lines = []
for _ in range(100000):
    lines.append('%d,%d,%d.%d,%d,%d,%d\n' % (
        random.randint(0, 30), random.randint(-120, -80),
        random.choice([433, 868, 915, 2400, 5800]), random.randint(0, 9),
        -random.randint(0, 30), random.randint(0, 6), random.randint(0, 6)))
block = ''.join(lines)
for count in (10000, 1000000, 5000000):
    with open('%s/in%d.csv' % (sys.argv[1], count), 'w') as f:
        for _ in range(count // 100000):
            f.write(block)
        f.write(''.join(lines[:count % 100000]))
PY

# Prints "seconds KiB" of one run on core 1 (time's own clock counts only
# hundredths).
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -o "$work/time" -f '%M' taskset -c 1 "$@" >/dev/null \
    2>/dev/null || true
  end=$(date +%s%N)
  awk -v ns=$((end - start)) -v k="$(cat "$work/time")" \
    'BEGIN { printf "%.6f %d\n", ns / 1e9, k }'
}

measure() { # label count input arguments...
  local label=$1 count=$2 input=$3
  shift 3
  local -a best_s best_k
  for ((round = 0; round < rounds; ++round)); do
    for b in "${!builds[@]}"; do
      read -r seconds kib < <(run_once "${builds[$b]}/linkbudget-cli" "$@" \
        <"$input")
      if [ -z "${best_s[$b]:-}" ] ||
        awk -v a="$seconds" -v b="${best_s[$b]}" 'BEGIN { exit !(a < b) }'; then
        best_s[b]=$seconds
      fi
      best_k[b]=$kib
    done
  done
  printf '%-30s %8d' "$label" "$count"
  for b in "${!builds[@]}"; do
    awk -v n="$count" -v s="${best_s[$b]}" -v k="${best_k[$b]}" 'BEGIN {
      printf " | %7.3f s %9.0f/s %7d KiB", s, (s > 0 ? n / s : 0), k }'
  done
  printf '\n'
}

printf '%-30s %8s' "case" "calcs"
for b in "${builds[@]}"; do printf ' | %-34s' "$b"; done
printf '\n'
for format in csv json tsv text; do
  measure "batch $format" 1000000 "$work/in1000000.csv" --batch --format=$format
done
measure "batch csv" 10000 "$work/in10000.csv" --batch --format=csv
measure "batch csv" 5000000 "$work/in5000000.csv" --batch --format=csv
measure "batch json --explain --at" 1000000 "$work/in1000000.csv" --batch \
  --format=json --explain --at=5000
for format in csv json tsv text; do
  measure "sweep $format, 2 figures" 1000000 /dev/null --format=$format \
    --sweep tx-power=0:99.9:0.1 --sweep frequency=1:1000:1 -100 -20 0 0
done
for format in csv json; do
  measure "sweep $format, within the grid" 1000000 /dev/null --format=$format \
    --sweep rx-sensitivity=-120:-20.1:0.1 --sweep frequency=100:5095:5 \
    20 -20 0 0
done
measure "100-point sweep with --plot" 100 /dev/null \
  --sweep frequency=100:5050:50 --plot "$work/plot.svg" 20 -100 -20 0 0
