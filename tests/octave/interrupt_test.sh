#!/usr/bin/env bash
# Ctrl-C during a long search must hand control back to the same Octave
# session, with nothing of the interrupted call left behind: the next calls
# of tarvomex and tarvomin give the results they gave before, and the
# process does not grow by the search's memory at each interrupt. Five
# kinds of search are interrupted: tarvomex in objective1, tarvomin in its
# function handle, tarvomin in an output function, tarvomin's starts in
# parallel workers, where Ctrl-C must end every start and leave no worker
# process behind, one start whose batches run on parallel workers (the
# same), tarvomin's NLopt finish (bobyqa) in its function
# handle, where the interrupt must come back out through NLopt, the
# default scheme's CMA-ES phase, where it must come back out of the loop
# over its generations,
# and a tarvomin call that writes a checkpoint at every subdomain cycle,
# which the same call then resumes to the result of the call never
# interrupted, alone and as parallel starts, each of which keeps a
# checkpoint of its own.
#   interrupt_test.sh MEX_DIR [OCTAVE_CLI]
# Octave reads its commands from a pipe as if typed; SIGINT is sent once the
# long search has called its cost or output function. OCTAVE_WRAPPER, when
# set, is put in front of the Octave command (a valgrind command line, say);
# the growth check is then left to that tool. INTERRUPT_CYCLES and
# INTERRUPT_VARIABLES change the number of rounds (3) and the size of the
# searches (50000 variables); INTERRUPT_KINDS the kinds interrupted in each
# round (default: tarvomex tarvomin tarvomin_output tarvomin_parallel
# tarvomin_parallel_batches tarvomin_bobyqa tarvomin_cmaes tarvomin_checkpoint
# tarvomin_parallel_checkpoint; the parallel starts are left out when Octave
# has no parallel package, the bobyqa finish when the MEX has no NLopt,
# except when TARVOMEX_EXPECT_NLOPT is 1, which makes that a failure, and
# the CMA-ES phase when the MEX has no default scheme, except when
# TARVOMEX_EXPECT_NLOPT is 1).
set -euo pipefail

mex_dir="${1:?usage: interrupt_test.sh MEX_DIR [OCTAVE_CLI]}"
octave="${2:-octave-cli}"
cycles="${INTERRUPT_CYCLES:-3}"
variables="${INTERRUPT_VARIABLES:-50000}"   # 50000 variables hold about 30 MB
kinds="${INTERRUPT_KINDS:-tarvomex tarvomin tarvomin_output tarvomin_parallel tarvomin_parallel_batches tarvomin_bobyqa tarvomin_cmaes tarvomin_checkpoint tarvomin_parallel_checkpoint}"

work="$(mktemp -d)"
octave_pid=""
workers=""   # the parallel workers seen during the last parallel search
cleanup() {
  exec 3>&- 2>/dev/null || true
  local left="" pid
  if [ -n "$octave_pid" ] && kill -0 "$octave_pid" 2>/dev/null; then
    left="$(pgrep -P "$octave_pid" || true)"
    kill -KILL "$octave_pid"
  fi
  # Workers still busy with an interrupted search would run on for ever.
  for pid in $left $workers; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# objective1 (which tarvomin's cost calls too) and the output function drop
# a marker at their first call once armed, so that the signal is sure to
# arrive while the search runs; the output function then waits for it.
cat > "$work/objective1.m" <<EOF
function f = objective1(x)
global tarvomex_interrupt_armed
if tarvomex_interrupt_armed
  tarvomex_interrupt_armed = false;
  fclose(fopen('$work/started', 'w'));
end
f = sum((x - 0.1) .^ 2);
end
EOF
cat > "$work/interrupt_cost.m" <<EOF
function f = interrupt_cost(x)
f = objective1(x);
end
EOF
# The cost of the parallel starts: its first call in any process leaves
# that process's id in the marker, so that the test knows the search runs in
# a worker and not in the session itself.
cat > "$work/parallel_cost.m" <<EOF
function f = parallel_cost(x)
if ~exist('$work/started', 'file')
  fid = fopen('$work/started', 'w');
  fprintf(fid, '%d', getpid());
  fclose(fid);
end
f = sum((x - 0.1) .^ 2);
end
EOF
# The cost of the NLopt finish: the global search takes the first 1000
# evaluations of the budget of 2000; the first call after them, in the
# finish, drops the marker and waits for the signal. In the default scheme
# with a budget of 20000 the lead bobyqa and the search end before call
# 261, and call 1001 falls in the CMA-ES phase.
cat > "$work/interrupt_finish_cost.m" <<EOF
function f = interrupt_finish_cost(x)
global tarvomex_interrupt_armed tarvomex_interrupt_calls
tarvomex_interrupt_calls = tarvomex_interrupt_calls + 1;
if tarvomex_interrupt_armed && tarvomex_interrupt_calls > 1000
  tarvomex_interrupt_armed = false;
  fclose(fopen('$work/started', 'w'));
  pause(120);
end
f = sum((x - 0.1) .^ 2);
end
EOF
# The cost of the checkpointed call: its call 1550, in the 16th subdomain
# cycle, once armed, drops the marker and waits for the signal; the
# checkpoint then holds the first 15 cycles.
cat > "$work/interrupt_checkpoint_cost.m" <<EOF
function f = interrupt_checkpoint_cost(x)
global tarvomex_interrupt_armed tarvomex_interrupt_calls
tarvomex_interrupt_calls = tarvomex_interrupt_calls + 1;
if tarvomex_interrupt_armed && tarvomex_interrupt_calls == 1550
  tarvomex_interrupt_armed = false;
  fclose(fopen('$work/started', 'w'));
  pause(120);
end
f = sum((x - 0.3) .^ 2) + sum(1 - cos(4 * (x - 0.3)));
end
EOF
# The same cost for parallel starts, whose workers have none of the
# session's globals: armed by the environment, each worker's call 750 (in
# its start's 8th cycle) leaves its process id in the marker, if none is
# there yet, and waits for the signal.
cat > "$work/parallel_checkpoint_cost.m" <<EOF
function f = parallel_checkpoint_cost(x)
persistent calls
if isempty(calls), calls = 0; end
calls = calls + 1;
if calls == 750 && strcmp(getenv('TARVOMEX_INTERRUPT_ARMED'), '1')
  if ~exist('$work/started', 'file')
    fid = fopen('$work/started', 'w');
    fprintf(fid, '%d', getpid());
    fclose(fid);
  end
  pause(120);
end
f = sum((x - 0.3) .^ 2) + sum(1 - cos(4 * (x - 0.3)));
end
EOF
cat > "$work/interrupt_output.m" <<EOF
function stop = interrupt_output(x, values, state)
global tarvomex_interrupt_armed
stop = false;
if tarvomex_interrupt_armed && strcmp(state, 'iter')
  tarvomex_interrupt_armed = false;
  fclose(fopen('$work/started', 'w'));
  pause(120);
end
end
EOF

fail() {
  echo "interrupt test: $*" >&2
  echo "--- Octave session:" >&2
  cat "$work/out" >&2
  exit 1
}

# Waits until the session has printed a line matching the pattern. The
# prompts are switched off, all but the first.
wait_for() {
  local pattern="$1" waited=0
  until grep -q -- "$pattern" "$work/out"; do
    kill -0 "$octave_pid" 2>/dev/null || fail "Octave ended while waiting for \"$pattern\""
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -le 600 ] || fail "no \"$pattern\" within 60 s"
  done
}

mkfifo "$work/in"
# Job control keeps SIGINT deliverable to the background process.
set -m
# shellcheck disable=SC2086 # the wrapper is a command line of words
${OCTAVE_WRAPPER:-} "$octave" --no-gui --norc --quiet --no-history --interactive --no-line-editing \
  <"$work/in" >"$work/out" 2>&1 &
octave_pid=$!
set +m
exec 3<>"$work/in"   # read-write: never blocks, even if Octave failed to start

small="zeros(1, 3), [1 2 3], [1e-3 1e-3 1e-3], 5, 3, 7, -Inf"
# The checkpointed call (its file added where it is made) and how its
# result is printed: x, fval, exitflag and funcCount, bit for bit.
checkpointed="zeros(1, 4), ones(1, 4), 'MaxFunEvals', 3000, 'Seed', 3, 'Display', 'off', 'CheckpointInterval', 0, 'HybridFcn', 'none'"
checkpointed_call="$checkpointed, 'CheckpointFile', '$work/checkpoint.mat'"
# Three starts of 1000 evaluations each: in workers when interrupted, one
# after another for the reference, which gives the same.
parallel_checkpointed="zeros(1, 4), ones(1, 4), 'MaxFunEvals', 1000, 'Starts', 3, 'Seed', 3, 'Display', 'off', 'CheckpointInterval', 0, 'HybridFcn', 'none'"
parallel_checkpointed_call="$parallel_checkpointed, 'UseParallel', true, 'CheckpointFile', '$work/parallel-checkpoint.mat'"
checkpointed_results="printf('%s %s %d %d', num2hex(c), strjoin(cellstr(num2hex(x))', ','), flag, o.funcCount);"
long="zeros(1, $variables), ones(1, $variables), 1e-9 * ones(1, $variables), 1e6, 1e6, 1, -Inf"
# The same small search through tarvomin, and the long searches of each
# kind.
small_tarvomin="@interrupt_cost, zeros(1, 3), [1 2 3], 'Resolution', 1e-3, 'RefinementCycles', 5, 'SubdomainCycles', 3, 'Seed', 7, 'Display', 'off', 'HybridFcn', 'none'"
box="zeros(1, $variables), ones(1, $variables), 'Resolution', 1e-9, 'Display', 'off'"
declare -A long_call=(
  [tarvomex]="long_result = tarvomex($long);"
  [tarvomin]="long_result = tarvomin(@interrupt_cost, $box, 'RefinementCycles', 1e6, 'SubdomainCycles', 1e6, 'HybridFcn', 'none');"
  [tarvomin_output]="long_result = tarvomin(@(x) x(1), $box, 'RefinementCycles', 1, 'SubdomainCycles', 1e6, 'OutputFcn', @interrupt_output, 'HybridFcn', 'none');"
  [tarvomin_parallel]="long_result = tarvomin(@parallel_cost, $box, 'RefinementCycles', 1e6, 'SubdomainCycles', 1e6, 'Starts', 3, 'UseParallel', true, 'HybridFcn', 'none');"
  [tarvomin_parallel_batches]="long_result = tarvomin(@parallel_cost, $box, 'RefinementCycles', 1e6, 'SubdomainCycles', 1e6, 'UseParallel', true, 'Workers', 3, 'HybridFcn', 'none');"
  [tarvomin_cmaes]="tarvomex_interrupt_calls = 0; long_result = tarvomin(@interrupt_finish_cost, zeros(1, 5), ones(1, 5), 'MaxFunEvals', 20000, 'Display', 'off');"
  [tarvomin_bobyqa]="tarvomex_interrupt_calls = 0; long_result = tarvomin(@interrupt_finish_cost, zeros(1, 5), ones(1, 5), 'MaxFunEvals', 2000, 'HybridFcn', 'bobyqa', 'Display', 'off');"
  [tarvomin_checkpoint]="tarvomex_interrupt_calls = 0; long_result = tarvomin(@interrupt_checkpoint_cost, $checkpointed_call);"
  [tarvomin_parallel_checkpoint]="setenv('TARVOMEX_INTERRUPT_ARMED', '1'); long_result = tarvomin(@parallel_checkpoint_cost, $parallel_checkpointed_call);"
)
# The small search with the bobyqa finish, before and after each interrupt.
small_bobyqa="@interrupt_cost, zeros(1, 3), [1 2 3], 'Resolution', 1e-3, 'MaxFunEvals', 400, 'Seed', 7, 'Display', 'off', 'HybridFcn', 'bobyqa'"
# The small search as three starts: one after another before any
# interrupt, in parallel after each interrupted parallel search.
small_starts="$small_tarvomin, 'Starts', 3"
for kind in $kinds; do
  [ -n "${long_call[$kind]:-}" ] || { echo "interrupt test: unknown kind of search '$kind'" >&2; exit 2; }
done
rss="str2double(regexp(fileread('/proc/self/status'), 'VmRSS:\\s*(\\d+)', 'tokens', 'once'){1})"
results="printf('%.17g %s%d\n', c, sprintf('%.17g ', x), e);"
cat >&3 <<EOF
PS1(''); PS2(''); cd('$work');
addpath('$mex_dir'); addpath('$work');
global tarvomex_interrupt_armed tarvomex_interrupt_calls; tarvomex_interrupt_armed = false; tarvomex_interrupt_calls = 0;
if ~strcmp(which('objective1'), '$work/objective1.m'), printf('WRONG objective1 %s\n', which('objective1')); end
[c, x, e] = tarvomex($small); printf('REFERENCE '); $results
[x, c, ~, o] = tarvomin($small_tarvomin); e = o.funcCount; printf('TARVOMIN_REFERENCE '); $results
[x, c, ~, o] = tarvomin($small_starts); e = o.funcCount; printf('STARTS_REFERENCE '); $results
printf('HAVE_PARALLEL %d\n', ~isempty(ver('parallel')));
try, [x, c, ~, o] = tarvomin($small_bobyqa); e = o.funcCount; printf('BOBYQA_REFERENCE '); $results, catch err, printf('NO_NLOPT %s\n', err.identifier); end
try, tarvomin(@interrupt_cost, zeros(1, 3), [1 2 3], 'MaxFunEvals', 40, 'Display', 'off'); printf('HAVE_DEFAULT\n'); catch err, printf('NO_DEFAULT %s\n', err.identifier); end
printf('CHECKED_NLOPT\n');
tarvomex_interrupt_calls = 0; [x, c, flag, o] = tarvomin(@interrupt_checkpoint_cost, $checkpointed); printf('CHECKPOINT_REFERENCE '); $checkpointed_results printf('\n');
[x, c, flag, o] = tarvomin(@parallel_checkpoint_cost, $parallel_checkpointed); printf('PARALLEL_CHECKPOINT_REFERENCE '); $checkpointed_results printf('\n');
EOF
wait_for "CHECKED_NLOPT"
if grep -q "HAVE_PARALLEL 0" "$work/out" && [[ " $kinds " == *" tarvomin_parallel"* ]]; then
  echo "interrupt test: Octave has no parallel package; the parallel starts are not interrupted"
  kinds="$(echo " $kinds " | sed 's/ tarvomin_parallel / /g; s/ tarvomin_parallel_batches / /g; s/ tarvomin_parallel_checkpoint / /g')"
fi
have_nlopt=1
if grep -q "NO_NLOPT" "$work/out"; then
  grep -q "NO_NLOPT tarvomin:hybridUnavailable" "$work/out" ||
    fail "the bobyqa finish failed: $(grep 'NO_NLOPT' "$work/out")"
  have_nlopt=0
fi
if [ "$have_nlopt" = 0 ] && [[ " $kinds " == *" tarvomin_bobyqa "* ]]; then
  [ "${TARVOMEX_EXPECT_NLOPT:-}" != 1 ] || fail "the build is meant to have NLopt, but tarvomin's MEX has none"
  echo "interrupt test: tarvomin's MEX has no NLopt; the bobyqa finish is not interrupted"
  kinds="$(echo " $kinds " | sed 's/ tarvomin_bobyqa / /g')"
fi
if grep -q "NO_DEFAULT" "$work/out"; then
  grep -q "NO_DEFAULT tarvomin:defaultUnavailable" "$work/out" ||
    fail "the default scheme failed: $(grep 'NO_DEFAULT' "$work/out")"
  if [[ " $kinds " == *" tarvomin_cmaes "* ]]; then
    [ "${TARVOMEX_EXPECT_NLOPT:-}" != 1 ] || fail "the build is meant to have the default scheme, but tarvomin refuses it"
    echo "interrupt test: tarvomin's MEX has no default scheme; the CMA-ES phase is not interrupted"
    kinds="$(echo " $kinds " | sed 's/ tarvomin_cmaes / /g')"
  fi
fi

# Waits until none of the workers seen during the search runs anywhere (one
# handed over to init would be left behind as well). Ended workers that the
# interrupted call could not reap yet are allowed here: the next parallel
# call reaps them, which the caller checks.
wait_for_no_workers() {
  local round="$1" waited=0 pid alive
  while :; do
    alive=""
    for pid in $(pgrep -P "$octave_pid" || true) $workers; do
      case "$(ps -o stat= -p "$pid" 2>/dev/null || true)" in
        ""|Z*) ;;
        *) alive="$alive $pid" ;;
      esac
    done
    [ -n "${alive// /}" ] || return 0
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -gt 100 ]; then
      fail "$round: 10 s after Ctrl-C, processes of the parallel search still run:
$(ps -o pid,ppid,stat,etime,cmd -p "$(echo $alive | tr ' ' ',')")"
    fi
  done
}

# After the next parallel call, not one worker of the interrupted search may
# be left, not even an ended one.
require_workers_reaped() {
  local round="$1" pid left=""
  for pid in $workers; do
    [ -z "$(ps -o stat= -p "$pid" 2>/dev/null || true)" ] || left="$left $pid"
  done
  [ -z "${left// /}" ] ||
    fail "$round: workers of the interrupted search are still there after the next parallel call:
$(ps -o pid,ppid,stat,etime,cmd -p "$(echo $left | tr ' ' ',')")"
}

rounds=()
for cycle in $(seq 1 "$cycles"); do
  for kind in $kinds; do
    round="$kind-$cycle"
    rounds+=("$round")
    rm -f "$work/started"
    echo "clear long_result; tarvomex_interrupt_armed = true; ${long_call[$kind]}" >&3
    waited=0
    until [ -e "$work/started" ]; do
      kill -0 "$octave_pid" 2>/dev/null || fail "Octave ended before the long search $round started"
      sleep 0.1
      waited=$((waited + 1))
      [ "$waited" -le 600 ] || fail "the long search $round did not start within 60 s"
    done
    sleep 0.5
    if [[ "$kind" == tarvomin_parallel* ]]; then
      marker_pid="$(cat "$work/started")"
      [ "$marker_pid" != "$octave_pid" ] && [ "$(ps -o ppid= -p "$marker_pid" | tr -d ' ')" = "$octave_pid" ] ||
        fail "$round: the parallel starts did not run in workers of the session (cost called by process $marker_pid)"
      workers="$(pgrep -P "$octave_pid" | tr '\n' ' ')"
      # Ctrl-C signals the terminal's whole foreground process group: the
      # session and its workers.
      kill -INT -- "-$octave_pid"
      echo "printf('SURVIVED $round %d\n', exist('long_result', 'var'));" >&3
      waited=0
      until grep -q "SURVIVED $round " "$work/out"; do
        kill -0 "$octave_pid" 2>/dev/null || fail "Octave ended after Ctrl-C in $round"
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -le 600 ] || fail "$round: Ctrl-C did not end the parallel search within 60 s"
      done
      wait_for_no_workers "$round"
      if [ "$kind" = tarvomin_parallel_checkpoint ]; then
        # The same call again resumes from the starts' own checkpoints.
        echo "setenv('TARVOMEX_INTERRUPT_ARMED', ''); [x, c, flag, o] = tarvomin(@parallel_checkpoint_cost, $parallel_checkpointed_call); printf('PARALLEL_CHECKPOINT_AFTER $round '); $checkpointed_results printf(' resumed %d %d\n', o.checkpoint.resumed, o.checkpoint.resumedFuncCount); delete('$work/parallel-checkpoint.mat');" >&3
      fi
      echo "[x, c, ~, o] = tarvomin($small_starts, 'UseParallel', true); e = o.funcCount; printf('STARTS_AFTER $round '); $results" >&3
      wait_for "STARTS_AFTER $round "
      require_workers_reaped "$round"
    else
      kill -INT "$octave_pid"
      echo "printf('SURVIVED $round %d\n', exist('long_result', 'var'));" >&3
    fi
    if [ "$kind" = tarvomin_checkpoint ]; then
      # Ctrl-C released the file's lock, which another process would find
      # held by this live session otherwise.
      echo "printf('LOCK_AFTER_CTRL_C $round %d\n', exist('$work/checkpoint.mat.lock', 'file') > 0);" >&3
      wait_for "LOCK_AFTER_CTRL_C $round "
      grep -q "LOCK_AFTER_CTRL_C $round 0" "$work/out" || fail "$round: Ctrl-C left the checkpoint's lock"
      # The same call again resumes from the checkpoint; then the file goes,
      # for the next round.
      echo "tarvomex_interrupt_calls = 0; [x, c, flag, o] = tarvomin(@interrupt_checkpoint_cost, $checkpointed_call); printf('CHECKPOINT_AFTER $round '); $checkpointed_results printf(' resumed %d %d\n', o.checkpoint.resumed, o.checkpoint.resumedFuncCount); delete('$work/checkpoint.mat');" >&3
    fi
    cat >&3 <<EOF
[c, x, e] = tarvomex($small); printf('AFTER $round '); $results
[x, c, ~, o] = tarvomin($small_tarvomin); e = o.funcCount; printf('TARVOMIN_AFTER $round '); $results
EOF
    if [ "$have_nlopt" = 1 ]; then
      echo "[x, c, ~, o] = tarvomin($small_bobyqa); e = o.funcCount; printf('BOBYQA_AFTER $round '); $results" >&3
    fi
    cat >&3 <<EOF
printf('RSS $round %d\n', $rss);
EOF
    wait_for "RSS $round "
  done
done
echo "exit(0)" >&3
exec 3>&-
status=0
wait "$octave_pid" || status=$?
octave_pid=""

# The value printed after a label at the start of a line (the first line
# carries the only prompt).
value_of() {
  sed -n "s/^\(octave:[0-9]*> \)*$1 //p" "$work/out" | head -1
}

grep -q "WRONG objective1" "$work/out" && fail "the test's objective1 is not the one called"
reference="$(value_of REFERENCE)"
[ -n "$reference" ] || fail "no reference result"
[ "$(value_of TARVOMIN_REFERENCE)" = "$reference" ] ||
  fail "tarvomin gave '$(value_of TARVOMIN_REFERENCE)' for tarvomex's search '$reference'"
for round in "${rounds[@]}"; do
  survived="$(value_of "SURVIVED $round")"
  [ "$survived" = "0" ] || fail "$round: the interrupted call assigned its result (exist = '$survived')"
  for entry in AFTER TARVOMIN_AFTER; do
    after="$(value_of "$entry $round")"
    [ "$after" = "$reference" ] ||
      fail "$round: after the interrupt ($entry) the call gave '$after', before it '$reference'"
  done
  if [ "$have_nlopt" = 1 ]; then
    after="$(value_of "BOBYQA_AFTER $round")"
    [ -n "$after" ] && [ "$after" = "$(value_of BOBYQA_REFERENCE)" ] ||
      fail "$round: after the interrupt the bobyqa finish gave '$after', before it '$(value_of BOBYQA_REFERENCE)'"
  fi
  if [[ "$round" == tarvomin_checkpoint-* ]]; then
    after="$(value_of "CHECKPOINT_AFTER $round")"
    [ -n "$after" ] && [ "$after" = "$(value_of CHECKPOINT_REFERENCE) resumed 1 1500" ] ||
      fail "$round: after the interrupt the same call gave '$after'; the call never interrupted '$(value_of CHECKPOINT_REFERENCE)', resumed from its checkpoint at 1500 evaluations"
  fi
  if [[ "$round" == tarvomin_parallel_checkpoint-* ]]; then
    # Each start's checkpoint holds whole cycles of its start, at most the
    # 700 evaluations before its call 750.
    after="$(value_of "PARALLEL_CHECKPOINT_AFTER $round")"
    resumed="${after##* resumed }"
    [ -n "$after" ] && [ "${after% resumed *}" = "$(value_of PARALLEL_CHECKPOINT_REFERENCE)" ] &&
      [ "${resumed%% *}" = 1 ] && [ "${resumed#* }" -ge 100 ] && [ "${resumed#* }" -le 2100 ] ||
      fail "$round: after the interrupt the same parallel call gave '$after'; the call never interrupted '$(value_of PARALLEL_CHECKPOINT_REFERENCE)', resumed from the starts' checkpoints"
  fi
  if [[ "$round" == tarvomin_parallel-* || "$round" == tarvomin_parallel_checkpoint-* ]]; then
    after="$(value_of "STARTS_AFTER $round")"
    [ -n "$after" ] && [ "$after" = "$(value_of STARTS_REFERENCE)" ] ||
      fail "$round: after the interrupt the parallel starts gave '$after', one after another before it '$(value_of STARTS_REFERENCE)'"
  fi
done
[ "$status" -eq 0 ] || fail "Octave exited with status $status"

# A search left allocated would add its whole working set at every interrupt;
# the first round may grow the process, the later ones must not by much.
count=${#rounds[@]}
per_round=$((count / cycles))
first="$(value_of "RSS ${rounds[per_round - 1]}")"
last="$(value_of "RSS ${rounds[count - 1]}")"
allowed=$((variables * 200 / 1024))   # kB: a third of one search's memory
growth=$((last - first))
[ -n "${OCTAVE_WRAPPER:-}" ] || [ "$cycles" -lt 2 ] || [ "$growth" -lt "$allowed" ] ||
  fail "the session grew by $growth kB over $((count - per_round)) interrupted searches (allowed $allowed kB)"
echo "interrupt test: $count interrupted searches ($kinds), each followed by the reference result" \
  "from tarvomex and tarvomin; resident size after each: $(sed -n 's/^RSS [^ ]* //p' "$work/out" | tr '\n' ' ')kB"
