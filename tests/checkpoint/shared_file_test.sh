#!/usr/bin/env bash
# One CheckpointFile given to two processes at once (a job array set up by
# mistake): the first call to write it takes its lock (file.lock, holding
# its host and pid), the other is refused with tarvomin:checkpointInUse,
# naming that host and pid, before it writes or evaluates anything, and the
# file is never damaged:
#   - a call held after its first cycle while a second call on the file is
#     refused, then let go: it returns the uninterrupted result;
#   - rounds of two calls started together on a fresh file: each returns
#     the uninterrupted result or is refused as in use, never anything else;
#   - stale locks, taken over: one naming a process of this host that is
#     gone, one that a call killed mid-search left, one left empty; a lock
#     of another host, which cannot be checked, is refused and left alone;
#   - parallel starts (their own files, file.seed<seed>, each with its own
#     lock) refused while the call's file is held, and otherwise leaving no
#     lock behind.
# After each call that ran to its end no lock and no .part is left, and
# the file is a finished checkpoint that returns the uninterrupted result.
#   shared_file_test.sh MEX_DIR OCTAVE_CLI
# Without Octave's parallel package the parallel case is skipped (exit code
# 77 at the end), except with CI set, where that fails.
set -euo pipefail

mex_dir="$(cd "${1:?usage: shared_file_test.sh MEX_DIR OCTAVE_CLI}" && pwd)"
octave="${2:?usage: shared_file_test.sh MEX_DIR OCTAVE_CLI}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvomex-shared.XXXXXX")"
source "$here/checkpoint_test_lib.sh"
plain_mark="$run_mark"

# The calls that run side by side carry marks of their own, so that the
# end of one does not count the other as a process left behind.
cleanup() {
  local mark
  touch "$work/held.go" 2>/dev/null || true
  for mark in "$plain_mark" "$plain_mark/a" "$plain_mark/b"; do
    run_mark="$mark"
    no_process_left || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

logs=()
fail() {
  echo "shared file test: $*" >&2
  show_logs 30
  exit 1
}

# run_marked MARK LOG EVAL [NAME=VALUE...]: run_octave under mark MARK.
run_marked() {
  local mark="$1"
  shift
  (
    run_mark="$plain_mark/$mark"
    run_octave "$@"
  )
}

host="$(hostname)"
log="$work/reference.log"
logs=("$log")
run_octave "$log" "checkpoint_test_run('serial', '', 0)" || fail "the uninterrupted call failed"
reference="$(line_of "$log" RESULT)"

# expect_finished FILE WHAT: nothing left beside the file, which holds the
# finished call: the same call returns the uninterrupted result from it.
expect_finished() {
  local file="$1" what="$2" log="$work/finished-$3.log"
  logs=("$log")
  [ ! -e "$file.lock" ] || fail "$what: the lock was left: $(cat "$file.lock")"
  [ ! -e "$file.part" ] || fail "$what: $file.part was left"
  run_octave "$log" "checkpoint_test_run('serial', '$file', 0)" || fail "$what: the finished file's call failed"
  [ "$(line_of "$log" FILE | cut -d' ' -f2)" = 1 ] || fail "$what: the file is not a finished checkpoint"
  [ "$(line_of "$log" RESULT)" = "$reference" ] || fail "$what: the finished file returned another result"
  [ ! -e "$file.lock" ] || fail "$what: the call on the finished file left a lock"
}

# A call held with the lock taken; a second call on the file is refused
# with the holder's host and pid, fun not called, the file as it was.
mkdir "$work/held"
file="$work/held/checkpoint.mat"
log="$work/held-holder.log"
run_marked a "$log" "checkpoint_test_run('hold', '$file', 0)" \
  TARVOMEX_HOLD_MARK="$work/held.mark" TARVOMEX_HOLD_GO="$work/held.go" &
holder=$!
waited=0
while [ ! -e "$work/held.mark" ]; do
  kill -0 "$holder" 2>/dev/null || { logs=("$log"); fail "the held call ended before its first cycle"; }
  sleep 0.05
  waited=$((waited + 1))
  [ "$waited" -lt 2400 ] || { logs=("$log"); fail "the held call reached no cycle in 120 s"; }
done
read -r lock_host lock_pid <"$file.lock" || fail "the held call's lock is unreadable"
[ "$lock_host" = "$host" ] || fail "the lock names host '$lock_host', not '$host'"
kill -0 "$lock_pid" 2>/dev/null || fail "the lock names process $lock_pid, which is not running"
grep -q -z -x -F -- "$plain_mark/a" "/proc/$lock_pid/environ" 2>/dev/null ||
  fail "the lock names process $lock_pid, which is not the held call's"
log="$work/held-second.log"
logs=("$log")
run_marked b "$log" "checkpoint_test_refusal('serial', '$file', 'tarvomin:checkpointInUse', \
'in use by process $lock_pid on $host')" || fail "the second call on a held file was not refused"
echo "second call on a held file: $(line_of "$log" REFUSED)"
[ "$(cat "$file.lock")" = "$host $lock_pid" ] || fail "the refused call changed the lock: $(cat "$file.lock")"
touch "$work/held.go"
status=0
wait "$holder" || status=$?
logs=("$work/held-holder.log")
[ "$status" -eq 0 ] || fail "the held call ended with status $status"
[ "$(line_of "$work/held-holder.log" RESULT)" = "$reference" ] || fail "the held call returned another result"
expect_finished "$file" "the held call" held
echo "the held call, let go: the uninterrupted result, its lock released"

# Two calls started together, in rounds: never a damaged file, a failed
# rename or a part file written by two.
rounds="${SHARED_FILE_ROUNDS:-4}"
refused=0
for round in $(seq 1 "$rounds"); do
  mkdir "$work/race$round"
  file="$work/race$round/checkpoint.mat"
  run_marked a "$work/race$round-a.log" "checkpoint_test_shared('serial', '$file')" &
  first=$!
  run_marked b "$work/race$round-b.log" "checkpoint_test_shared('serial', '$file')" &
  second=$!
  wait "$first" || true
  wait "$second" || true
  results=0
  for side in a b; do
    log="$work/race$round-$side.log"
    logs=("$log")
    if [ "$(line_of "$log" RESULT)" = "$reference" ]; then
      results=$((results + 1))
    elif line_of "$log" REFUSED | grep -q '^tarvomin:checkpointInUse .*checkpoint file .* is in use by process [0-9]* on '; then
      refused=$((refused + 1))
    else
      fail "round $round: call $side neither returned the uninterrupted result nor was refused as in use"
    fi
  done
  [ "$results" -ge 1 ] || fail "round $round: both calls were refused"
  expect_finished "$file" "round $round" "race$round"
done
echo "$rounds rounds of two calls started together: $refused refused as in use, the rest the uninterrupted result"

# Stale locks: taken over, the call runs to the uninterrupted result.
mkdir "$work/stale"
sleep 0 &
gone=$!
wait "$gone"
kill -0 "$gone" 2>/dev/null && fail "process $gone is still there"
for kind in gone empty; do
  file="$work/stale/$kind.mat"
  case "$kind" in
    gone)  printf '%s %s\n' "$host" "$gone" >"$file.lock" ;;
    empty) : >"$file.lock" ;;
  esac
  log="$work/stale-$kind.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_run('serial', '$file', 0)" || fail "a $kind lock was not taken over"
  [ "$(line_of "$log" RESULT)" = "$reference" ] || fail "after a $kind lock: another result"
  expect_finished "$file" "a $kind lock" "stale-$kind"
done
file="$work/stale/killed.mat"
log="$work/stale-killed.log"
logs=("$log")
status=0
run_octave "$log" "checkpoint_test_run('serial', '$file', 1550)" || status=$?
[ "$status" -eq 137 ] || fail "the call to be killed at evaluation 1550 ended with status $status"
read -r lock_host lock_pid <"$file.lock" || fail "the killed call left no lock"
[ "$lock_host" = "$host" ] && ! kill -0 "$lock_pid" 2>/dev/null ||
  fail "the killed call's lock names '$lock_host $lock_pid'"
log="$work/stale-resumed.log"
logs=("$log")
run_octave "$log" "checkpoint_test_run('serial', '$file', 0)" || fail "the killed call's lock was not taken over"
[ "$(line_of "$log" RESULT)" = "$reference" ] && [ "$(line_of "$log" CHECKPOINT)" = "1 1500" ] ||
  fail "the call after the killed one did not resume from 1500 to the uninterrupted result"
expect_finished "$file" "a killed call's lock" stale-killed
echo "stale locks (a process gone, an empty lock, a killed call's): taken over"

# A lock of another host cannot be checked: refused, and left as it is.
file="$work/stale/elsewhere.mat"
printf 'node-elsewhere.example 4242\n' >"$file.lock"
log="$work/elsewhere.log"
logs=("$log")
run_octave "$log" "checkpoint_test_refusal('serial', '$file', 'tarvomin:checkpointInUse', \
'in use by process 4242 on node-elsewhere.example')" || fail "a lock of another host was not refused"
[ "$(cat "$file.lock")" = "node-elsewhere.example 4242" ] || fail "the lock of another host was changed"
[ ! -e "$file" ] || fail "the refused call wrote the checkpoint"
echo "a lock of another host: $(line_of "$log" REFUSED)"

# Parallel starts: refused while the call's file is held by a live
# process (this shell), before any start writes its own file; otherwise
# their files and locks are gone at the end.
skipped=0
have_parallel="$("$octave" --no-gui --norc --quiet --eval "disp(~isempty(ver('parallel')))" | tail -1)"
if [ "$have_parallel" = 1 ]; then
  mkdir "$work/parallel"
  file="$work/parallel/checkpoint.mat"
  log="$work/parallel-reference.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_run('parallel', '', 0)" || fail "the parallel call failed"
  parallel_reference="$(line_of "$log" RESULT)"
  printf '%s %s\n' "$host" "$$" >"$file.lock"
  log="$work/parallel-held.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_refusal('parallel', '$file', 'tarvomin:checkpointInUse', \
'in use by process $$ on $host')" || fail "the parallel call on a held file was not refused"
  [ -z "$(find "$work/parallel" -name 'checkpoint.mat.seed*')" ] || fail "the refused parallel call wrote its starts' files"
  rm "$file.lock"
  log="$work/parallel.log"
  logs=("$log")
  run_octave "$log" "checkpoint_test_run('parallel', '$file', 0)" || fail "the parallel call on the file failed"
  [ "$(line_of "$log" RESULT)" = "$parallel_reference" ] || fail "the parallel call on the file returned another result"
  left="$(find "$work/parallel" -name '*.lock' -o -name '*.part' -o -name '*.seed*' | tr '\n' ' ')"
  [ -z "$left" ] || fail "the parallel call left $left"
  echo "parallel starts: refused on a held file; otherwise no lock, part or start file left"
elif [ -n "${CI:-}" ]; then
  fail "Octave has no parallel package (octave-parallel); CI is set, so this is not skipped"
else
  echo "shared file test: Octave has no parallel package: the parallel case is skipped"
  skipped=1
fi
[ "$skipped" = 0 ] || exit 77
echo "shared file test: passed"
