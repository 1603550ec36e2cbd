#!/bin/bash
# coverage merge of M partial maps on a grid of SIZE x SIZE cells (default
# 3600: a degree square at 1 arc-second, 13 million cells, more than a
# 50 km radius at 1"): wall and processor seconds, peak memory (/usr/bin/time
# -v), for M = 2, 8 and 24 shards of 4 M sites. The partials are written by
# coverage_partials (discs of 1500 cells, levels falling with distance),
# not computed.
#   usage: bench/coverage_merge_bench.sh BUILD_DIR [WORK_DIR] [SIZE]
# WORK_DIR (default a temporary folder, removed at the end) holds up to
# about 3 GB of partials at the default size.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [WORK_DIR] [SIZE]}" && pwd)
size=${3:-3600}
# shellcheck source=bench/work.sh
source "$(dirname "$0")/work.sh"
bench_work "${2:-}"

printf '%-8s %-12s %-12s %-10s %-12s %-10s\n' partials cells "input MB" "wall s" "processor s" "peak MB"
for m in ${SHARDS:-2 8 24}; do
  rm -rf "$work/parts" && mkdir -p "$work/parts"
  "$build/bench/coverage_partials" "$work/parts" "$size" "$size" "$m" \
    $((4 * m)) 1500
  input=$(du -sm "$work/parts" | cut -f1)
  /usr/bin/time -v -o "$work/time.txt" "$build/bench/coverage_merge" \
    "$work/merged.tif" "$work"/parts/part-*.tif 2>"$work/steps.txt"
  wall=$(awk -F': ' '/Elapsed/ {split($2, t, ":"); s = 0;
           for (i = 1; i <= length(t); i++) s = s * 60 + t[i]; print s}' \
         "$work/time.txt")
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' \
        "$work/time.txt")
  peak=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' \
         "$work/time.txt")
  printf '%-8s %-12s %-12s %-10s %-12s %-10s  (%s)\n' "$m" \
    $((size * size)) "$input" "$wall" "$cpu" "$peak" "$(cat "$work/steps.txt")"
done
