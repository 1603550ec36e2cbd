#!/bin/bash
# The merge: runs after every shard succeeded (afterok), and combines the
# partials into coverage.tif and the pictures asked for. Submitted by
# submit.sh.
# usage: merge.sbatch CLI SHARDS FOLDER [merge options...]
set -euo pipefail
cli=$1
shards=$2
folder=$3
shift 3
# Only the partials that exist: a missing one is then named by the merge's
# own check of the shards against their count, not reported as a file that
# cannot be opened.
parts=()
for ((k = 0; k < shards; k++)); do
  [[ -e "$folder/part-$k.tif" ]] && parts+=("$folder/part-$k.tif")
done
echo "merging ${#parts[@]} of $shards partials on $(hostname), started $(date -u +%FT%TZ)"
"$cli" coverage merge "${parts[@]}" --output "$folder/coverage.tif" "$@"
echo "merged $(date -u +%FT%TZ)"
