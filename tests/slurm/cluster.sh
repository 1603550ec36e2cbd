# shellcheck shell=bash
# A one-machine Slurm cluster in a folder of its own, for the tests and the
# benchmark: munged, slurmctld and slurmd on localhost, run as the calling
# user, on ports of their own, with a munge key made for it. Nothing in /etc,
# /run or /var is read or written, so several can run side by side.
#
# Sourced. cluster_start FOLDER exports SLURM_CONF; cluster_stop (the
# caller's EXIT trap) cancels the jobs and stops every process it started by
# its id. A daemon that does not come up makes cluster_start print why (its
# log's tail) and return 1.
#
# The settings need no cgroups, so that it runs in a container as in CI:
# processes are tracked by their parent ids (proctrack/linuxproc), tasks are
# not bound (task/none), there is no accounting and no job container.

CLUSTER_PIDS=()   # munged, slurmctld, slurmd, in the order started
CLUSTER_NAMES=()
CLUSTER_DIR=
CLUSTER_NODE=node1
CLUSTER_CPUS=2
CLUSTER_START_TIMEOUT=${CLUSTER_START_TIMEOUT:-60}

_cluster_fail() { # NAME LOG MESSAGE
  echo "FAIL: $1: $3" >&2
  if [[ -s "$2" ]]; then
    echo "--- last lines of $2:" >&2
    tail -n 25 "$2" >&2
    echo "---" >&2
  fi
  return 1
}

# Waits until COMMAND succeeds, while the daemon NAME (index I) is alive.
_cluster_await() { # I WHAT COMMAND...
  local i=$1 what=$2
  shift 2
  local name=${CLUSTER_NAMES[i]} pid=${CLUSTER_PIDS[i]}
  local log=$CLUSTER_DIR/$name.log deadline=$((SECONDS + CLUSTER_START_TIMEOUT))
  until "$@" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null
      _cluster_fail "$name" "$log" "exited with status $? before $what"
      return 1
    fi
    if ((SECONDS >= deadline)); then
      _cluster_fail "$name" "$log" \
        "not $what after ${CLUSTER_START_TIMEOUT} s"
      return 1
    fi
    sleep 0.2
  done
}

_cluster_spawn() { # NAME COMMAND...
  local name=$1
  shift
  "$@" >"$CLUSTER_DIR/$name.log" 2>&1 </dev/null &
  CLUSTER_PIDS+=($!)
  CLUSTER_NAMES+=("$name")
}

_cluster_free_ports() {
  python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))'
}

_cluster_node_idle() {
  [[ "$(sinfo -h -n "$CLUSTER_NODE" -o %t)" == idle ]]
}

cluster_start() { # FOLDER
  CLUSTER_DIR=$(cd "$1" && pwd)
  local user
  user=$(id -un)
  local missing=()
  for tool in munged mungekey slurmctld slurmd sbatch squeue sinfo; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if ((${#missing[@]})); then
    echo "FAIL: not installed: ${missing[*]} (Debian: slurm-wlm, munge)" >&2
    return 1
  fi
  # munged refuses a socket whose folders others cannot search.
  chmod 711 "$CLUSTER_DIR"
  mkdir -m 700 "$CLUSTER_DIR/state" "$CLUSTER_DIR/spool"

  local socket=$CLUSTER_DIR/munge.socket
  mungekey --create --keyfile="$CLUSTER_DIR/munge.key" || return 1
  _cluster_spawn munged munged --foreground --socket="$socket" \
    --key-file="$CLUSTER_DIR/munge.key" --seed-file="$CLUSTER_DIR/munge.seed" \
    --pid-file="$CLUSTER_DIR/munged.pid" --log-file="$CLUSTER_DIR/munged.log"
  _cluster_await 0 "answering on $socket" munge -n -S "$socket" || return 1

  local ctld_port slurmd_port
  read -r ctld_port slurmd_port < <(_cluster_free_ports)
  # Everything a default would put in /etc, /run or /var is set here.
  cat >"$CLUSTER_DIR/slurm.conf" <<EOF
ClusterName=linkbudget-test
SlurmctldHost=localhost
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$CLUSTER_DIR/state
SlurmdSpoolDir=$CLUSTER_DIR/spool
SlurmctldPidFile=$CLUSTER_DIR/slurmctld.pid
SlurmdPidFile=$CLUSTER_DIR/slurmd.pid
PlugStackConfig=$CLUSTER_DIR/plugstack.conf
MailProg=/bin/true
# No cgroups: see the top of tests/slurm/cluster.sh.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobContainerType=job_container/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
# One CPU a task, so that the two CPUs run two tasks at once.
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$CLUSTER_NODE NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$CLUSTER_CPUS State=UNKNOWN
PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
  : >"$CLUSTER_DIR/plugstack.conf"
  export SLURM_CONF=$CLUSTER_DIR/slurm.conf

  _cluster_spawn slurmctld slurmctld -D -f "$SLURM_CONF"
  _cluster_await 1 "answering on port $ctld_port" scontrol ping || return 1
  _cluster_spawn slurmd slurmd -D -f "$SLURM_CONF" -N "$CLUSTER_NODE"
  _cluster_await 2 "idle (sinfo)" _cluster_node_idle || return 1
}

# Each task of job ID with its state, one "ID STATE" a line (an array's tasks
# as ID_TASK).
cluster_job_states() { # ID
  scontrol -o show job "$1" | awk '{
    id = ""; array = ""; task = ""; state = ""
    for (i = 1; i <= NF; i++) {
      split($i, kv, "=")
      if (kv[1] == "JobId") id = kv[2]
      else if (kv[1] == "ArrayJobId") array = kv[2]
      else if (kv[1] == "ArrayTaskId") task = kv[2]
      else if (kv[1] == "JobState") state = kv[2]
    }
    print (task == "" ? id : array "_" task), state
  }'
}

# Waits until none of the jobs is pending or running, or fails after
# TIMEOUT seconds naming those that are.
cluster_wait() { # TIMEOUT ID...
  local deadline=$((SECONDS + $1))
  shift
  local ids
  ids=$(
    IFS=,
    echo "$*"
  )
  while [[ -n "$(squeue -h -t PD,R,CG,CF -j "$ids" -o %i 2>/dev/null)" ]]; do
    if ((SECONDS >= deadline)); then
      echo "FAIL: jobs $ids still queued after $1 s:" >&2
      squeue -j "$ids" >&2
      return 1
    fi
    sleep 0.5
  done
}

# The processes of our cluster other than its daemons and their helpers
# (slurmscriptd): the steps and what they run, known by the SLURM_CONF they
# inherited.
_cluster_strays() {
  local environ pid ppid
  grep -lzxF "SLURM_CONF=$CLUSTER_DIR/slurm.conf" /proc/[0-9]*/environ \
    2>/dev/null | while read -r environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    ppid=$(awk '$1 == "PPid:" {print $2}' "/proc/$pid/status" 2>/dev/null) ||
      continue
    [[ "$pid" == "$$" || "$ppid" == "$$" ]] && continue
    [[ " ${CLUSTER_PIDS[*]} " == *" $pid "* ]] && continue
    [[ " ${CLUSTER_PIDS[*]} " == *" $ppid "* ]] && continue
    echo "$pid"
  done
}

# Called from EXIT traps, often under set -e, where a failed command would
# end it with the daemons still running: so without it.
cluster_stop() {
  local options=$- status
  set +e
  _cluster_stop
  status=$?
  [[ "$options" == *e* ]] && set -e
  return $status
}

_cluster_stop() {
  local status=0 pid strays
  [[ -n "$CLUSTER_DIR" ]] || return 0
  if ((${#CLUSTER_PIDS[@]} >= 2)) && kill -0 "${CLUSTER_PIDS[1]}" 2>/dev/null; then
    squeue -h -o %A 2>/dev/null | sort -u | xargs -r scancel 2>/dev/null
  fi
  for _ in $(seq 50); do
    strays=$(_cluster_strays)
    [[ -z "$strays" ]] && break
    sleep 0.2
  done
  if [[ -n "$strays" ]]; then
    echo "cluster: stopping what the cancelled jobs left:" "${strays//$'\n'/ }" >&2
    # shellcheck disable=SC2086
    kill -KILL $strays 2>/dev/null
  fi
  for ((i = ${#CLUSTER_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${CLUSTER_PIDS[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
      echo "cluster: ${CLUSTER_NAMES[i]} ($pid) ignored TERM" >&2
      kill -KILL "$pid" 2>/dev/null
      status=1
    fi
    wait "$pid" 2>/dev/null
  done
  strays=$(_cluster_strays)
  if [[ -n "$strays" ]]; then
    echo "FAIL: processes left behind:" "${strays//$'\n'/ }" >&2
    status=1
  fi
  CLUSTER_PIDS=()
  CLUSTER_NAMES=()
  return $status
}
