#!/bin/bash
# The coverage of a network on a real Slurm: a one-machine cluster started
# here (cluster.sh), the network submitted through scripts/slurm/submit.sh,
# the merged map compared byte for byte with one whole run; then a shard
# killed while it runs, the merge left unrun and refusing the incomplete
# set, the shard rerun alone and merged again to the same bytes.
# usage: slurm_test.sh LINKBUDGET_CLI SOURCE_DIR
set -euo pipefail
# Debian's slurmd always loads a cgroup plugin, which needs the cgroup
# filesystem: a container or chroot without it cannot run the cluster.
if ! grep -Eq '^[^ ]+ /sys/fs/cgroup[^ ]* cgroup2? ' /proc/mounts; then
  echo "SKIP: no cgroup filesystem under /sys/fs/cgroup, which slurmd needs"
  exit 77
fi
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

# A network of 12 masts over hills, 3 km each, in 4 shards; in a folder
# whose name a shell would split or expand, to show every path reaches the
# jobs as one word.
net="$work/a net's \$HOME \"x\""
mkdir "$net"
/usr/bin/python3 "$here/make_network.py" "$net" 12 3
network=(--sites "$net/sites.csv" --dem "$net/dem.tif" --radius 3)
figures=(27 -110 868 0 2 2)
start=$(date +%s.%N)
"$cli" coverage "${network[@]}" --output "$work/whole.tif" \
  --png "$work/whole.png" --kmz "$work/whole.kmz" \
  --contours "$work/whole.geojson" --quiet "${figures[@]}"
whole_s=$(printf %.1f "$(echo "$(date +%s.%N) - $start" | bc)")

# What submit.sh refuses before submitting anything: exit 2 and the reason.
refuses() { # EXPECTED_MESSAGE SUBMIT_ARGUMENTS...
  local expected=$1 status=0
  shift
  "$submit" --cli "$cli" "$@" --dry-run >/dev/null 2>"$work/refusal" ||
    status=$?
  if [[ $status != 2 ]] || ! grep -qF -- "$expected" "$work/refusal"; then
    fail "submit.sh $* exited $status: $(cat "$work/refusal"), not: $expected"
  fi
}
refuses "sites: cannot read" --sites "$work/none.csv"
refuses "shards: not a count: '0'" "${network[@]}" --shards 0
refuses "only: shard 4 is not below 4" "${network[@]}" --shards 4 --only 1,4
refuses "hillshade: is drawn under the PNG" "${network[@]}" --products kmz \
  --hillshade
refuses "unknown option '--tx-power' (coverage's own options go after --)" \
  "${network[@]}" --tx-power 27
refuses "has a % in it" "${network[@]}" --output-dir "$work/50%"

# shards_job=ID and merge_job=ID from submit.sh, into the two variables.
submitted() {
  local line
  shards_job='' merge_job=''
  while read -r line; do
    [[ "$line" =~ ^shards_job=([0-9]+)$ ]] && shards_job=${BASH_REMATCH[1]}
    [[ "$line" =~ ^merge_job=([0-9]+)$ ]] && merge_job=${BASH_REMATCH[1]}
  done
  [[ -n "$shards_job" && -n "$merge_job" ]] || fail "submit.sh printed no job ids"
}
states_of() { # JOB: the distinct states of its tasks with their counts
  cluster_job_states "$1" | awk '{print $2}' | sort | uniq -c | xargs
}

# A program that is linkbudget-cli, except that while $work/stall exists
# shard 2 waits to be killed instead of computing.
stalling=$work/stalling-cli
cat >"$stalling" <<SCRIPT
#!/bin/bash
if [[ -e $(printf %q "$work/stall") && " \$* " == *" --shard 2/4 "* ]]; then
  : >$(printf %q "$work/stalled")
  exec sleep 600
fi
exec $(printf %q "$cli") "\$@"
SCRIPT
chmod +x "$stalling"
submit_network() { # FOLDER [submit.sh options...]
  local folder=$1
  shift
  "$submit" "${network[@]}" --shards 4 --output-dir "$folder" \
    --cli "$stalling" "$@" -- "${figures[@]}"
}

# The whole network through Slurm: the same bytes as one run.
start=$(date +%s.%N)
submitted < <(submit_network "$net/run")
cluster_wait "$job_timeout" "$shards_job" "$merge_job"
cluster_s=$(printf %.1f "$(echo "$(date +%s.%N) - $start" | bc)")
[[ "$(states_of "$shards_job")" == "4 COMPLETED" ]] ||
  fail "shards: $(states_of "$shards_job"); $(cat "$net/run/logs/"*)"
[[ "$(states_of "$merge_job")" == "1 COMPLETED" ]] ||
  fail "merge: $(states_of "$merge_job"); $(cat "$net/run/logs/merge.out")"
for product in tif png pgw kmz geojson; do
  cmp "$work/whole.$product" "$net/run/coverage.$product" ||
    fail "coverage.$product of the shards differs from one run's"
done
echo "ok: 4 shards merged on Slurm into one run's bytes" \
  "(one process ${whole_s} s, through Slurm ${cluster_s} s)"
refuses "holds a run" "${network[@]}" --shards 4 --output-dir "$net/run"

# Shard 2 killed while it runs: its partial never appears, the merge is not
# run, and merging what there is names the missing shard.
: >"$work/stall"
submitted < <(submit_network "$net/broken")
deadline=$((SECONDS + job_timeout))
until [[ -e "$work/stalled" ]]; do
  ((SECONDS < deadline)) || fail "shard 2 did not start"
  sleep 0.2
done
scancel "${shards_job}_2"
cluster_wait "$job_timeout" "$shards_job" "$merge_job"
[[ "$(cluster_job_states "$shards_job" | sort | xargs)" == \
  "${shards_job}_0 COMPLETED ${shards_job}_1 COMPLETED ${shards_job}_2 CANCELLED ${shards_job}_3 COMPLETED" ]] ||
  fail "shards after the kill: $(cluster_job_states "$shards_job" | xargs)"
reason=$(scontrol -o show job "$merge_job" | grep -o 'Reason=[^ ]*')
[[ "$(states_of "$merge_job") $reason" == "1 CANCELLED Reason=DependencyNeverSatisfied" ]] ||
  fail "merge after the kill: $(states_of "$merge_job") $reason"
for file in part-2.tif coverage.tif coverage.png logs/merge.out; do
  [[ ! -e "$net/broken/$file" ]] || fail "$file written after the kill"
done
status=0
"$cli" coverage merge "$net/broken"/part-{0,1,3}.tif \
  --output "$net/broken/coverage.tif" 2>"$work/refusal" || status=$?
((status != 0)) || fail "coverage merge took 3 of 4 shards"
grep -q 'shard 2/4 is missing' "$work/refusal" ||
  fail "coverage merge did not name shard 2/4: $(cat "$work/refusal")"
[[ ! -e "$net/broken/coverage.tif" ]] || fail "a refused merge wrote its output"
echo "ok: a killed shard leaves the merge unrun; merging without it:" \
  "$(cat "$work/refusal")"

# Shard 2 alone again, with the same arguments: the same bytes.
rm "$work/stall"
submitted < <(submit_network "$net/broken" --only 2)
cluster_wait "$job_timeout" "$shards_job" "$merge_job"
[[ "$(states_of "$shards_job") / $(states_of "$merge_job")" == \
  "1 COMPLETED / 1 COMPLETED" ]] ||
  fail "rerun: $(states_of "$shards_job") / $(states_of "$merge_job")"
cmp "$net/run/part-2.tif" "$net/broken/part-2.tif" ||
  fail "the rerun shard differs from the first run's"
cmp "$work/whole.tif" "$net/broken/coverage.tif" ||
  fail "the merge after the rerun differs from one run"
echo "ok: shard 2 rerun alone and merged again into one run's bytes"
