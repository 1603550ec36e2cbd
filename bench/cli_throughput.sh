#!/bin/bash
# Whole-process throughput and peak memory of linkbudget-cli on one core:
# batch CSV over 10,000 / 1,000,000 / 5,000,000 lines, a sweep, and a
# 100-point sweep with a plot.  usage: cli_throughput.sh <build folder>
set -euo pipefail
cli=$1/linkbudget-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

measure() { # label count command...
  local label=$1 count=$2
  shift 2
  /usr/bin/time -o "$work/time" -f '%e %M' taskset -c 0 "$@" >/dev/null 2>&1 || true
  read -r seconds kib <"$work/time"
  awk -v l="$label" -v n="$count" -v s="$seconds" -v k="$kib" 'BEGIN {
    printf "%-34s %9d calcs %7.2f s %9.0f calcs/s  max RSS %6d KiB\n", l, n, s, (s > 0 ? n / s : 0), k }'
}

for count in 10000 1000000 5000000; do
  measure "batch csv, $count lines" "$count" \
    bash -c "exec '$cli' --batch --format=csv < '$work/in$count.csv'"
done
measure "sweep csv, 2 figures" 1000000 \
  "$cli" --format=csv --sweep tx-power=0:99.9:0.1 --sweep frequency=1:1000:1 \
  0 -100 2400 -20 0 0
measure "100-point sweep with --plot" 100 \
  "$cli" --sweep frequency=100:5050:50 --plot "$work/plot.svg" \
  20 -100 2400 -20 0 0
