# Shared by the checkpoint tests' drivers (sourced): Octave runs in a
# process group of their own, each one marked so that any process it leaves
# behind is found, and the lines they print read back.
# The sourcing script sets mex_dir, octave, here (this folder) and work (its
# temporary folder), and defines fail (which may call show_logs).

# show_logs LINES: the last LINES lines (each cut to 400 characters) of
# every non-empty log named in the array logs, on stderr.
show_logs() {
  local log
  for log in "${logs[@]}"; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log"):" >&2
    cut -c1-400 "$log" | tail -"$1" >&2
  done
}

# The mark: in the environment of every Octave a run starts, and of
# everything those start, and of no other process.
run_mark="TARVOMEX_CHECKPOINT_TEST=$work"
run_limit="${CHECKPOINT_RUN_LIMIT:-300}"   # seconds for one Octave run

# The processes that carry the mark.
marked_processes() {
  grep -l -z -x -F -- "$run_mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/||; s|/environ$||' || true
}

# Kills whatever a run left and says so; returns non-zero if there was any.
no_process_left() {
  local left
  left="$(marked_processes | tr '\n' ' ')"
  [ -z "${left// /}" ] && return 0
  echo "processes left behind: $(ps -o pid=,stat=,cmd= -p "${left// /,}" 2>/dev/null | tr '\n' ';')" >&2
  # shellcheck disable=SC2086 # a list of ids
  kill -KILL $left 2>/dev/null || true
  return 1
}

# run_octave LOG EVAL [NAME=VALUE...]: one octave-cli --eval in a session and
# process group of its own (setsid), with the variables in its environment;
# killed with everything it started after run_limit seconds. Returns
# Octave's exit status (137 when SIGKILL ended it), 250 when it left a
# process behind.
run_octave() {
  local log="$1" code="$2" runner waited=0
  shift 2
  rm -f "$log.status"
  # The subshell reports Octave's end by a signal on its own stderr, which
  # is not wanted; the status goes through a file.
  (
    env "$run_mark" "$@" setsid "$octave" --no-gui --norc --quiet --no-history --eval \
      "addpath('$mex_dir'); addpath('$here'); $code" >"$log" 2>&1
    echo $? >"$log.status"
  ) 2>/dev/null &
  runner=$!
  while kill -0 "$runner" 2>/dev/null; do
    sleep 0.05
    waited=$((waited + 1))
    if [ "$waited" -gt $((run_limit * 20)) ]; then
      echo "Octave ran more than $run_limit s: $code" >>"$log"
      # shellcheck disable=SC2046 # a list of ids
      kill -KILL $(marked_processes) 2>/dev/null || true
      break
    fi
  done
  wait "$runner" || true
  local status
  status="$(cat "$log.status" 2>/dev/null || echo 255)"
  # The group's other processes (parallel workers) die with it or end on
  # their own soon after; none may stay.
  local settle=0
  while [ -n "$(marked_processes)" ] && [ "$settle" -lt 100 ]; do
    sleep 0.05
    settle=$((settle + 1))
  done
  no_process_left 2>>"$log" || status=250
  return "$status"
}

# The rest of the first line of LOG that starts with the label, or nothing.
line_of() {
  sed -n "s/^$2 //p" "$1" | head -1
}
