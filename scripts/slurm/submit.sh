#!/bin/bash
# Submits the coverage of a network of sites to Slurm: a job array with one
# task a shard of the sites, then a merge job that runs only when every task
# succeeded (afterok) and writes the merged GeoTIFF and its pictures.
# usage: submit.sh [options] [-- coverage options...]   (--help says more)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
me=${0##*/}

usage() {
  cat <<EOF
usage: $me [options] [-- coverage options...]

Submits "linkbudget-cli coverage --sites" as a Slurm job array over N shards
(task K computes the sites whose row index is K modulo N into
FOLDER/part-K.tif), then a merge job that waits for every task to succeed
(--dependency=afterok) and writes FOLDER/coverage.tif and the pictures. A
failed or cancelled task leaves the merge unrun (its job is cancelled); rerun
the failed shards with --only and the merge runs again.

Options (each also read from the environment variable in brackets):
  --sites FILE        the sites, CSV with id,lat,lon,... [SITES; sites.csv]
  --dem FILE          elevation raster, repeatable; on a cluster one VRT over
                      the tiles, at the same path on every node [DEM]
  --radius KM         coverage radius of every site [RADIUS; 50]
  --shards N          number of array tasks [SHARDS; one per 100 sites]
  --output-dir DIR    where part-K.tif, coverage.* and logs/ go
                      [OUTPUT_DIR; coverage]
  --cli PATH          linkbudget-cli as the nodes see it
                      [LINKBUDGET_CLI; the one on PATH]
  --cpus-per-task C   CPUs (and coverage threads) of each task [CPUS_PER_TASK; 1]
  --products LIST     what the merge draws from coverage.tif: any of
                      png,kmz,contours, or none [PRODUCTS; png,kmz,contours]
  --hillshade         the PNG over the DEM's hillshade [HILLSHADE=1]
  --only LIST         rerun only these shards (e.g. 3 or 2,5-7) into the same
                      folder, then merge again
  --sbatch OPTION     passed to both sbatch calls, repeatable
                      (e.g. --sbatch=--partition=long); SBATCH_* variables
                      work as usual
  --merge-option ARG  passed to "coverage merge", repeatable
  --dry-run           print the sbatch commands instead of running them
                      [DRY_RUN=1]
  -h, --help          this text

After --: options of "linkbudget-cli coverage" (figures, heights,
--resolution, --k-factor, ...), passed to every task unchanged.

Prints shards_job=ID and merge_job=ID.
EOF
}

fail() {
  echo "$me: $*" >&2
  exit 2
}

sites=${SITES:-sites.csv}
dems=()
[[ -n "${DEM:-}" ]] && dems=("$DEM")
radius=${RADIUS:-50}
shards=${SHARDS:-}
folder=${OUTPUT_DIR:-coverage}
cli=${LINKBUDGET_CLI:-$(command -v linkbudget-cli || echo linkbudget-cli)}
cpus=${CPUS_PER_TASK:-1}
products=${PRODUCTS:-png,kmz,contours}
dry_run=${DRY_RUN:-0}
hillshade=${HILLSHADE:-0}
only=
sbatch_options=()
merge_options=()
coverage_options=()

while (($#)); do
  arg=$1
  shift
  if [[ "$arg" == --*=* ]]; then
    set -- "${arg#*=}" "$@"
    arg=${arg%%=*}
  fi
  case $arg in
  --sites | --dem | --radius | --shards | --output-dir | --cli | \
    --cpus-per-task | --products | --only | --sbatch | --merge-option)
    (($#)) || fail "$arg needs a value"
    value=$1
    shift
    ;;&
  --sites) sites=$value ;;
  --dem) dems+=("$value") ;;
  --radius) radius=$value ;;
  --shards) shards=$value ;;
  --output-dir) folder=$value ;;
  --cli) cli=$value ;;
  --cpus-per-task) cpus=$value ;;
  --products) products=$value ;;
  --only) only=$value ;;
  --sbatch) sbatch_options+=("$value") ;;
  --merge-option) merge_options+=("$value") ;;
  --dry-run) dry_run=1 ;;
  --hillshade) hillshade=1 ;;
  -h | --help)
    usage
    exit 0
    ;;
  --)
    coverage_options=("$@")
    break
    ;;
  *) fail "unknown option '$arg' (coverage's own options go after --)" ;;
  esac
done

# Every path absolute: the tasks run elsewhere.
[[ -f "$sites" && -r "$sites" ]] || fail "sites: cannot read '$sites'"
sites=$(realpath -s -- "$sites")
for i in "${!dems[@]}"; do
  [[ -r "${dems[i]}" ]] || fail "dem: cannot read '${dems[i]}'"
  dems[i]=$(realpath -s -- "${dems[i]}")
done
if [[ "$cli" != */* ]]; then
  cli=$(command -v -- "$cli") || fail "cli: '$cli' is not on PATH (use --cli)"
fi
[[ -x "$cli" ]] || fail "cli: '$cli' is not an executable"
cli=$(realpath -s -- "$cli")
[[ "$radius" =~ ^[0-9]+([.][0-9]+)?$ ]] || fail "radius: not a number: '$radius'"
[[ "$cpus" =~ ^[1-9][0-9]*$ ]] || fail "cpus-per-task: not a count: '$cpus'"
[[ "$dry_run" =~ ^[01]$ ]] || fail "DRY_RUN: 0 or 1, not '$dry_run'"
[[ "$hillshade" =~ ^[01]$ ]] || fail "HILLSHADE: 0 or 1, not '$hillshade'"

if [[ -z "$shards" ]]; then
  # Whole minutes of work a task at seconds a site, so that the scheduler's
  # seconds a task are lost in it.
  rows=$(grep -cv '^[[:space:]]*$' -- "$sites" || true)
  rows=$((rows > 1 ? rows - 1 : 1))
  shards=$(((rows + 99) / 100))
fi
[[ "$shards" =~ ^[1-9][0-9]*$ ]] || fail "shards: not a count: '$shards'"

if [[ -n "$only" ]]; then
  [[ "$only" =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] ||
    fail "only: not a list of shards such as 2,5-7: '$only'"
  IFS=',-' read -ra bounds <<<"$only"
  for k in "${bounds[@]}"; do
    ((10#$k < shards)) || fail "only: shard $k is not below $shards"
  done
  array=$only
else
  array=0-$((shards - 1))
fi

folder=$(realpath -sm -- "$folder")
# Slurm reads % in a log's path as a pattern.
[[ "$folder" != *%* ]] || fail "output-dir: '$folder' has a % in it"
# A folder holds one run: a stale partial would be merged into it.
if [[ -z "$only" ]]; then
  for old in "$folder"/part-*.tif "$folder/coverage.tif"; do
    [[ -e "$old" ]] &&
      fail "output-dir: '$folder' holds a run ($old): choose another folder, or rerun shards with --only"
  done
elif [[ ! -d "$folder/logs" ]]; then
  fail "only: '$folder' holds no run to complete"
fi

product_options=()
IFS=, read -ra wanted <<<"$products"
for product in "${wanted[@]}"; do
  case $product in
  png) product_options+=(--png "$folder/coverage.png") ;;
  # The sites file names the KMZ's placemarks.
  kmz) product_options+=(--kmz "$folder/coverage.kmz" --sites "$sites") ;;
  contours) product_options+=(--contours "$folder/coverage.geojson") ;;
  none) ;;
  *) fail "products: png, kmz, contours or none, not '$product'" ;;
  esac
done
if ((hillshade)); then
  [[ " ${product_options[*]} " == *" --png "* ]] || fail "hillshade: is drawn under the PNG: add png to --products"
  ((${#dems[@]})) || fail "hillshade: of which DEM? (--dem)"
  product_options+=(--hillshade)
  for dem in "${dems[@]}"; do
    product_options+=(--dem "$dem")
  done
fi

threads=(--threads "$cpus")
for option in "${coverage_options[@]}"; do
  [[ "$option" == --threads || "$option" == --threads=* ]] && threads=()
done
task_options=(--radius "$radius")
for dem in "${dems[@]}"; do
  task_options+=(--dem "$dem")
done
task_options+=("${threads[@]}" "${coverage_options[@]}")

# Logs append, so that a rerun shard's log follows its failure.
shard_job=(sbatch --parsable --job-name=coverage-shards --array="$array"
  --cpus-per-task="$cpus" --chdir="$folder"
  --output="$folder/logs/shard-%a.out" --open-mode=append "${sbatch_options[@]}"
  "$here/shard.sbatch" "$cli" "$sites" "$shards" "$folder"
  "${task_options[@]}")
merge_job() { # DEPENDENCY
  sbatch_merge=(sbatch --parsable --job-name=coverage-merge
    "$1" --kill-on-invalid-dep=yes --chdir="$folder"
    --output="$folder/logs/merge.out" --open-mode=append "${sbatch_options[@]}"
    "$here/merge.sbatch" "$cli" "$shards" "$folder"
    "${product_options[@]}" "${merge_options[@]}")
}

# The words quoted for a shell, the merge's dependency on the array job as
# the variable the array job's line sets.
quoted() {
  local words=() word
  for word; do
    if [[ "$word" == --dependency=DEPENDENCY ]]; then
      # shellcheck disable=SC2016
      words+=('--dependency=afterok:"${shards_job%%;*}"')
    else
      words+=("$(printf %q "$word")")
    fi
  done
  echo "${words[*]}"
}

if ((dry_run)); then
  echo "shards_job=\$($(quoted "${shard_job[@]}"))"
  merge_job --dependency=DEPENDENCY
  quoted "${sbatch_merge[@]}"
  exit 0
fi

mkdir -p -- "$folder/logs"
reply=$("${shard_job[@]}")
shards_id=${reply%%;*}
[[ "$shards_id" =~ ^[0-9]+$ ]] || { echo "$me: sbatch said: $reply" >&2; exit 1; }
merge_job --dependency="afterok:$shards_id"
if ! reply=$("${sbatch_merge[@]}"); then
  scancel "$shards_id" || true
  echo "$me: the merge was not submitted; shards job $shards_id cancelled" >&2
  exit 1
fi
merge_id=${reply%%;*}
echo "shards_job=$shards_id"
echo "merge_job=$merge_id"
