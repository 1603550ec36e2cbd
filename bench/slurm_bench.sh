#!/bin/bash
# The scheduler's overhead: a small network's coverage as one process on
# both cores, and through scripts/slurm/submit.sh on a one-machine Slurm
# (tests/slurm/cluster.sh) with its 2 CPUs, from submission to the merged
# map. Median of RUNS runs each.
#   usage: bench/slurm_bench.sh BUILD_DIR
# NETWORKS="SITES:RADIUS_KM:SHARDS ..." overrides the networks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
cli=$build/linkbudget-cli
runs=${RUNS:-3}
networks=${NETWORKS:-12:3:4 12:3:12 48:5:4}
# shellcheck source=tests/slurm/cluster.sh
source "$root/tests/slurm/cluster.sh"
work=$(mktemp -d)
trap 'cluster_stop || true; rm -rf "$work"' EXIT
cluster_start "$work"
figures=(27 -110 868 0 2 2)

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
now() { date +%s.%N; }

printf '%-6s %6s %6s %12s %12s %10s\n' sites km shards "one proc s" "Slurm s" overhead
for network in $networks; do
  IFS=: read -r sites km shards <<<"$network"
  net=$work/net-$sites-$km
  mkdir -p "$net"
  /usr/bin/python3 "$root/tests/slurm/make_network.py" "$net" "$sites" "$km" \
    1200 1 >/dev/null
  options=(--sites "$net/sites.csv" --dem "$net/dem.tif" --radius "$km")
  one=() through=()
  for ((run = 0; run < runs; run++)); do
    start=$(now)
    "$cli" coverage "${options[@]}" --threads 2 --quiet \
      --output "$net/whole.tif" "${figures[@]}"
    one+=("$(echo "$(now) - $start" | bc)")
    start=$(now)
    ids=$("$root/scripts/slurm/submit.sh" "${options[@]}" --shards "$shards" \
      --output-dir "$net/run-$shards-$run" --cli "$cli" --products none \
      -- "${figures[@]}")
    shards_job=$(sed -n 's/^shards_job=//p' <<<"$ids")
    merge_job=$(sed -n 's/^merge_job=//p' <<<"$ids")
    cluster_wait 600 "$shards_job" "$merge_job"
    through+=("$(echo "$(now) - $start" | bc)")
    cmp -s "$net/whole.tif" "$net/run-$shards-$run/coverage.tif" ||
      { echo "the merged map differs from one run's" >&2; exit 1; }
  done
  a=$(printf '%s\n' "${one[@]}" | median)
  b=$(printf '%s\n' "${through[@]}" | median)
  printf '%-6d %6s %6d %12.2f %12.2f %10.2f\n' "$sites" "$km" "$shards" \
    "$a" "$b" "$(echo "$b - $a" | bc)"
done
