#!/usr/bin/env bash
# Ctrl-C during a long tarvomex search must hand control back to the same
# Octave session, with nothing of the interrupted call left behind: the next
# call gives the result it gave before, and the process does not grow by the
# search's memory at each interrupt.
#   interrupt_test.sh MEX_DIR [OCTAVE_CLI]
# Octave reads its commands from a pipe as if typed; SIGINT is sent once
# objective1 has been called by the long search. OCTAVE_WRAPPER, when set,
# is put in front of the Octave command (a valgrind command line, say); the
# growth check is then left to that tool. INTERRUPT_CYCLES and
# INTERRUPT_VARIABLES change the number of interrupted searches (3) and
# their size (50000 variables).
set -euo pipefail

mex_dir="${1:?usage: interrupt_test.sh MEX_DIR [OCTAVE_CLI]}"
octave="${2:-octave-cli}"
cycles="${INTERRUPT_CYCLES:-3}"
variables="${INTERRUPT_VARIABLES:-50000}"   # 50000 variables hold about 30 MB

work="$(mktemp -d)"
octave_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  if [ -n "$octave_pid" ] && kill -0 "$octave_pid" 2>/dev/null; then kill -KILL "$octave_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# objective1 drops a marker at its first call once armed, so that the signal
# is sure to arrive while the search runs.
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
long="zeros(1, $variables), ones(1, $variables), 1e-9 * ones(1, $variables), 1e6, 1e6, 1, -Inf"
rss="str2double(regexp(fileread('/proc/self/status'), 'VmRSS:\\s*(\\d+)', 'tokens', 'once'){1})"
cat >&3 <<EOF
PS1(''); PS2(''); cd('$work');
addpath('$mex_dir'); addpath('$work');
global tarvomex_interrupt_armed; tarvomex_interrupt_armed = false;
if ~strcmp(which('objective1'), '$work/objective1.m'), printf('WRONG objective1 %s\n', which('objective1')); end
[c, x, e] = tarvomex($small); printf('REFERENCE %.17g %s%d\n', c, sprintf('%.17g ', x), e);
EOF
wait_for "REFERENCE "

for cycle in $(seq 1 "$cycles"); do
  rm -f "$work/started"
  echo "clear long_cost; tarvomex_interrupt_armed = true; long_cost = tarvomex($long);" >&3
  waited=0
  until [ -e "$work/started" ]; do
    kill -0 "$octave_pid" 2>/dev/null || fail "Octave ended before the long search started"
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -le 600 ] || fail "the long search did not start within 60 s"
  done
  sleep 0.5
  kill -INT "$octave_pid"
  cat >&3 <<EOF
printf('SURVIVED %d %d\n', $cycle, exist('long_cost', 'var'));
[c, x, e] = tarvomex($small); printf('AFTER %d %.17g %s%d\n', $cycle, c, sprintf('%.17g ', x), e);
printf('RSS %d %d\n', $cycle, $rss);
EOF
  wait_for "RSS $cycle "
done
echo "exit(0)" >&3
exec 3>&-
status=0
wait "$octave_pid" || status=$?
octave_pid=""

grep -q "WRONG objective1" "$work/out" && fail "the test's objective1 is not the one called"
reference="$(sed -n 's/.*REFERENCE //p' "$work/out")"
for cycle in $(seq 1 "$cycles"); do
  survived="$(sed -n "s/.*SURVIVED $cycle //p" "$work/out")"
  [ "$survived" = "0" ] || fail "cycle $cycle: the interrupted call assigned its result (exist = '$survived')"
  after="$(sed -n "s/.*AFTER $cycle //p" "$work/out")"
  [ "$after" = "$reference" ] || fail "cycle $cycle: after the interrupt the call gave '$after', before it '$reference'"
done
[ "$status" -eq 0 ] || fail "Octave exited with status $status"

# A search left allocated would add its whole working set at every interrupt;
# the first cycle may grow the process, the later ones must not by much.
first="$(sed -n 's/.*RSS 1 //p' "$work/out")"
last="$(sed -n "s/.*RSS $cycles //p" "$work/out")"
allowed=$((variables * 200 / 1024))   # kB: a third of one search's memory
growth=$((last - first))
[ -n "${OCTAVE_WRAPPER:-}" ] || [ "$cycles" -lt 2 ] || [ "$growth" -lt "$allowed" ] ||
  fail "the session grew by $growth kB over $((cycles - 1)) interrupted searches (allowed $allowed kB)"
echo "interrupt test: $cycles interrupted searches, each followed by the reference result;" \
  "resident size after each: $(sed -n 's/.*RSS [0-9]* //p' "$work/out" | tr '\n' ' ')kB"
