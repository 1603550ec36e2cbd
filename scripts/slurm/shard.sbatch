#!/bin/bash
# One array task: the coverage of the sites whose index is this task's shard
# modulo the number of shards, into part-K.tif. Submitted by submit.sh, which
# passes everything as arguments (Slurm runs a copy of this file, so nothing
# can be looked up beside it).
# usage: shard.sbatch CLI SITES SHARDS FOLDER [coverage options...]
set -euo pipefail
cli=$1
sites=$2
shards=$3
folder=$4
shift 4
k=${SLURM_ARRAY_TASK_ID:?"not an array task"}
echo "shard $k/$shards on $(hostname), started $(date -u +%FT%TZ)"
"$cli" coverage --sites "$sites" --shard "$k/$shards" \
  --output "$folder/part-$k.tif" "$@"
echo "shard $k/$shards done $(date -u +%FT%TZ)"
