#!/bin/bash
# The coverage of a network on a real Slurm: a one-machine cluster started
# here (tests/slurm/cluster.sh), an array job to show it schedules.
# usage: slurm_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/slurm/cluster.sh
source "$here/cluster.sh"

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
cluster_start "$work"
echo "cluster up in $work"

# An array of four one-CPU tasks on two CPUs: each writes its index.
# shellcheck disable=SC2016
job=$(sbatch --parsable --array=0-3 --output="$work/trivial_%a.out" \
  --wrap='echo "task $SLURM_ARRAY_TASK_ID"')
cluster_wait 60 "$job"
for k in 0 1 2 3; do
  [[ "$(cat "$work/trivial_$k.out")" == "task $k" ]] ||
    { echo "FAIL: array task $k wrote: $(cat "$work/trivial_$k.out")"; exit 1; }
done
states=$(cluster_job_states "$job" | awk '{print $2}' | sort | uniq -c | xargs)
[[ "$states" == "4 COMPLETED" ]] || { echo "FAIL: array states: $states"; exit 1; }
echo "ok: an array of 4 tasks ran"
