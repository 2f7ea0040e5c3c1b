# A one-node Slurm cluster of its own on this machine, for the tests that
# run examples under a real scheduler; sourced by run_slurm_test.sh and
# run_slurm_batches_test.sh. munged, slurmctld and slurmd are started as root
# with a private key, configuration, ports and folders in one temporary
# folder ($work), no cgroups and no accounting. Every daemon, job and file
# is gone when the sourcing script ends, however it ends (the trap on EXIT
# below; the script sets $job to the job it submits, which is cancelled).
# Slurm that cannot start is a failure with the daemons' logs, never a
# skip; only a run without root outside CI (CI unset) is skipped, with exit
# code 77. The sourcing script sets $octave, and calls start_cluster.

# The node: at most 4 tasks at once on a shared machine, and no more CPUs
# or memory than the machine has.
node_cpus="$(nproc)"
[ "$node_cpus" -le 4 ] || node_cpus=4
node_memory="$(awk '/^MemTotal:/ { print int($2 / 1024 / 2) }' /proc/meminfo)"   # MB
[ "$node_memory" -le 1024 ] || node_memory=1024

fail() {
  echo "slurm test: $*" >&2
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  if [ -n "${CI:-}" ]; then
    fail "must run as root to start munged, slurmctld and slurmd (CI is set, so this is not skipped)"
  fi
  echo "slurm test: skipped, it must run as root to start munged, slurmctld and slurmd"
  exit 77
fi
for program in munged mungekey munge unmunge slurmctld slurmd sbatch sinfo scontrol scancel ss timeout "$octave"; do
  command -v "$program" >/dev/null 2>&1 ||
    fail "$program is missing: install the Debian packages munge slurmctld slurmd slurm-client"
done

start_cluster() {
  mkdir -p "$work/logs"
  start_munge
  write_slurm_conf
  start_slurm
  echo "slurm test: a one-node cluster is up in $work"
}

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvomex-slurm.XXXXXX")"
chmod 711 "$work"   # munged wants the folders of its socket open to everyone
export SLURM_CONF="$work/slurm.conf"
# Carried by the daemons, the job steps that slurmd starts and the jobs'
# processes, and by no other process.
cluster_mark="TARVOMEX_SLURM_TEST=$work"
daemons=()   # "name pid", in the order they were started
job=""

print_logs() {
  local log
  for log in "$work"/logs/*; do
    [ -s "$log" ] || continue
    echo "---- $log" >&2
    tail -n 40 "$log" >&2
  done
}

# The processes that carry the cluster's mark.
cluster_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"; pid="${pid%/environ}"
    [ "$pid" != "$$" ] || continue
    if { tr '\0' '\n' <"$environ" | grep -qxF "$cluster_mark"; } 2>/dev/null; then
      echo "$pid"
    fi
  done
}

stop_cluster() {
  local status=$? entry pid left i
  trap - EXIT
  set +e
  if [ "$status" -ne 0 ]; then
    echo "slurm test: failed; the cluster's logs:" >&2
    print_logs
  fi
  # Without slurmctld, the jobs are not asked about: that takes minutes.
  if [ -n "$job" ] && daemon_alive slurmctld; then
    scancel "$job" 2>/dev/null
    wait_for 10 array_ended 2>/dev/null
  fi
  # Stop the daemons in the reverse order of their start.
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    entry="${daemons[i]}"; pid="${entry#* }"
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # Job steps outlive slurmd by design; whatever is left of the cluster is
  # ended here.
  left="$(cluster_processes)"
  if [ -n "$left" ]; then
    kill -KILL $left 2>/dev/null
    sleep 0.2
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop_cluster EXIT
# Stopped from outside (Ctrl-C, a time-out), it still cleans up.
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# The same while the daemons named in $1 run: a daemon that has ended is not
# waited for.
wait_while_alive() {
  local names="$1" seconds="$2" name; shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    for name in $names; do
      daemon_alive "$name" || fail "$name has ended"
    done
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# A TCP port that nothing on this machine uses, picked at random.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    if ! ss -Htan | awk '{print $4}' | grep -q ":$port\$" && [ "$port" != "${1:-}" ]; then
      echo "$port"
      return
    fi
  done
  fail "found no free TCP port"
}

start_daemon() {
  local name="$1"; shift
  env "$cluster_mark" "$@" >>"$work/logs/$name.out" 2>&1 &
  daemons+=("$name $!")
}

daemon_alive() {
  local entry
  for entry in "${daemons[@]}"; do
    if [ "${entry%% *}" = "$1" ]; then
      kill -0 "${entry#* }" 2>/dev/null
      return
    fi
  done
  return 1
}

munge_works() {
  munge -n --socket="$work/munge/socket" 2>/dev/null | unmunge --socket="$work/munge/socket" >/dev/null 2>&1
}

start_munge() {
  mkdir -m 711 "$work/munge"
  mungekey --create --keyfile="$work/munge/munge.key" >>"$work/logs/munged.out" 2>&1 ||
    fail "mungekey could not make a key"
  chmod 400 "$work/munge/munge.key"
  start_daemon munged munged --foreground --force --key-file="$work/munge/munge.key" \
    --socket="$work/munge/socket" --pid-file="$work/munge/munged.pid" \
    --seed-file="$work/munge/munged.seed" --log-file="$work/logs/munged.log"
  wait_while_alive munged 15 munge_works || fail "munged does not encode and decode credentials"
}

write_slurm_conf() {
  local host controller_port node_port
  host="$(hostname -s)"
  controller_port="$(free_port)"
  node_port="$(free_port "$controller_port")"
  mkdir -p "$work/state" "$work/spool"
  : >"$work/plugstack.conf"
  # cred_expire is also how long a requeued job waits before it runs again.
  cat >"$SLURM_CONF" <<EOF
ClusterName=tarvomextest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket,cred_expire=5
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
PlugStackConfig=$work/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SchedulerParameters=sched_interval=1
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=2
MailProg=/bin/true
MinJobAge=600
NodeName=tarvomextest NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$node_cpus RealMemory=$node_memory State=UNKNOWN
PartitionName=test Nodes=tarvomextest Default=YES MaxTime=30 State=UP
EOF
}

# True once the node is idle; a node that slurmctld refused (its
# configuration invalid, or drained) fails the test at once.
node_up() {
  local state
  state="$(sinfo -h -n tarvomextest -o %t 2>/dev/null)"
  case "$state" in
    idle) return 0 ;;
    inval* | drain* | drng*) fail "slurmctld refused the node ($state): $(sinfo -h -N -o "%E" 2>&1)" ;;
  esac
  return 1
}

controller_answers() {
  scontrol ping 2>/dev/null | grep -q UP
}

start_slurm() {
  start_daemon slurmctld slurmctld -D -c -f "$SLURM_CONF"
  wait_while_alive slurmctld 30 controller_answers || fail "slurmctld does not answer"
  start_daemon slurmd slurmd -D -N tarvomextest -f "$SLURM_CONF"
  wait_while_alive slurmd 60 node_up || fail "the node never came up: $(sinfo -h -N -o '%N %t %E' 2>&1)"
}


# One field (JobState, Reason, Restarts, ExitCode...) of every task of the
# array, one line per task, or of the one task given.
job_field() {
  scontrol show job -o "${2:-$job}" | grep -o "\b$1=[^ ]*" | cut -d= -f2-
}

array_ended() {
  local states
  states="$(job_field JobState)" || return 1
  ! echo "$states" | grep -qvE '^(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|BOOT_FAIL|DEADLINE|PREEMPTED)$'
}

