#!/bin/bash
# The coverage of a network on a real Slurm: a one-machine cluster started
# here (cluster.sh), the network submitted through scripts/slurm/submit.sh,
# the merged map compared byte for byte with one whole run; then a shard
# killed while it runs, the merge left unrun and refusing the incomplete
# set, the shard rerun alone and merged again to the same bytes.
# usage: slurm_test.sh LINKBUDGET_CLI SOURCE_DIR
set -euo pipefail
cli=$(realpath -s "${1:?usage: $0 LINKBUDGET_CLI SOURCE_DIR}")
submit=$2/scripts/slurm/submit.sh
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/slurm/cluster.sh
source "$here/cluster.sh"
# Bounds on each wait; far above what the jobs take, below ctest's timeout.
job_timeout=120

work=$(mktemp -d)
finish() {
  local status=$?
  trap '' PIPE
  cluster_stop || status=1
  rm -rf "$work"
  exit $status
}
trap finish EXIT
trap 'exit 1' INT TERM HUP PIPE
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cluster_start "$work"
echo "cluster up in $work"

# The scheduler alone first, so that a fault there is not taken for one of
# the coverage: four one-CPU tasks on two CPUs, each writes its index.
# shellcheck disable=SC2016
job=$(sbatch --parsable --array=0-3 --output="$work/trivial_%a.out" \
  --wrap='echo "task $SLURM_ARRAY_TASK_ID"')
cluster_wait "$job_timeout" "$job"
for k in 0 1 2 3; do
  [[ "$(cat "$work/trivial_$k.out")" == "task $k" ]] ||
    fail "array task $k wrote: $(cat "$work/trivial_$k.out")"
done
states=$(cluster_job_states "$job" | awk '{print $2}' | sort | uniq -c | xargs)
[[ "$states" == "4 COMPLETED" ]] || fail "trivial array: $states"
echo "ok: an array of 4 tasks ran"
