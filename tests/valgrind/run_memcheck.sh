#!/usr/bin/env bash
# valgrind memcheck over tarvomex. Usage:
#   run_memcheck.sh standin BUILD_DIR   the stand-in gateway and robustness test
#                                       executables of a (non-sanitizer) build,
#                                       and the engine's saved-run test
#   run_memcheck.sh octave BUILD_DIR    one octave-cli session running the Octave
#                                       tests of tarvomex and tarvomin against
#                                       BUILD_DIR/octave, then the Ctrl-C test
#                                       under memcheck
# Any memory error, or any definitely or indirectly lost block, fails the run.
# In the Octave session the host's own reports (start-up allocations it never
# frees, and its own uninitialised reads) are suppressed by octave.supp, which
# names only Octave's and the system's frames, never ours.
# Logs: BUILD_DIR/memcheck/*.log.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
mode="${1:?usage: run_memcheck.sh standin|octave BUILD_DIR}"
build="$(cd "${2:?usage: run_memcheck.sh standin|octave BUILD_DIR}" && pwd)"

if ! command -v valgrind >/dev/null 2>&1; then
  echo "valgrind not found: install the Debian package valgrind" >&2
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi

logs="$build/memcheck"
mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect
          --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --num-callers=40)

# Runs one command under memcheck; prints its summary and returns non-zero
# on any error valgrind counts.
check() {
  local name="$1"; shift
  local log="$logs/$name.log" status=0
  "${memcheck[@]}" --log-file="$log" "$@" >"$logs/$name.out" 2>&1 || status=$?
  local summary
  summary="$(grep -h "ERROR SUMMARY" "$log" | tail -1 | sed 's/^==[0-9]*== //')"
  echo "$name: ${summary:-no summary} (exit $status)"
  if [ "$status" -ne 0 ]; then
    echo "--- $log:" >&2
    grep -v "^--" "$log" | sed -n '/ERROR\|lost in loss record\|Invalid\|uninitialised/,/^==[0-9]*== $/p' | head -200 >&2
    echo "--- output of $name (last lines):" >&2
    tail -20 "$logs/$name.out" >&2
    return 1
  fi
}

case "$mode" in
standin)
  failed=0
  found=0
  for test in "$build"/tests/gateway/*_test "$build"/tests/robustness/*_test \
              "$build"/tests/engine/run_state_test; do
    [ -x "$test" ] || continue
    found=$((found + 1))
    check "$(basename "$test")" "$test" || failed=1
  done
  [ "$found" -gt 0 ] || { echo "no stand-in test executables under $build/tests" >&2; exit 1; }
  exit "$failed"
  ;;
octave)
  mex_dir="$build/octave"
  [ -f "$mex_dir/tarvomex.mex" ] || { echo "no $mex_dir/tarvomex.mex" >&2; exit 1; }
  [ -f "$mex_dir/private/tarvomin_mex.mex" ] || { echo "no $mex_dir/private/tarvomin_mex.mex" >&2; exit 1; }
  tests="$root/tests/octave"
  # One session, the tests that exercise calls, refusals and failures of
  # objective1, and tarvomin's calls, progress calls, failures, vectorised calls, NLopt
  # finish and checkpoints (its option tests add only m-code and long default searches).
  # Each raises an error when a case fails; the session runs the others all the same,
  # so that memcheck sees them, and fails at the end.
  session="addpath('$mex_dir'); addpath('$tests'); failed = {};"
  for suite in tarvomex_calls tarvomex_errors tarvomex_objective tarvomex_bad_input_matrix \
               tarvomin_bad_input_matrix tarvomin_progress tarvomin_calls tarvomin_vectorized \
               tarvomin_nlopt tarvomin_checkpoint; do
    session+=" try, test_$suite; catch, failed{end + 1} = '$suite'; end;"
  done
  session+=" if ~isempty(failed), error('failed: %s', strjoin(failed, ', ')); end"
  status=0
  check octave_session --suppressions="$here/octave.supp" \
    octave-cli --no-gui --norc --quiet --no-history --eval "$session" || status=1
  # The interrupted searches too. Octave takes SIGINT on a thread of its own,
  # which valgrind only schedules in time with --fair-sched. The parallel
  # starts are left to the plain run of the test: the parallel package's own
  # exit handlers read memory it has freed, in frames of the package alone.
  # The NLopt finish is interrupted when the MEX has NLopt; the checkpointed
  # call is interrupted, then resumed.
  log="$logs/octave_interrupt.log"
  INTERRUPT_KINDS="${INTERRUPT_KINDS:-tarvomex tarvomin tarvomin_output tarvomin_bobyqa tarvomin_checkpoint}" \
  OCTAVE_WRAPPER="${memcheck[*]} --fair-sched=yes --suppressions=$here/octave.supp --log-file=$log" \
    bash "$tests/interrupt_test.sh" "$mex_dir" >"$logs/octave_interrupt.out" 2>&1 || status=1
  tail -1 "$logs/octave_interrupt.out"
  summary="$(grep -h "ERROR SUMMARY" "$log" | tail -1 | sed 's/^==[0-9]*== //')"
  echo "octave_interrupt: ${summary:-no summary}"
  case "$summary" in
  "ERROR SUMMARY: 0 errors"*) ;;
  *) status=1; grep -v "^--" "$log" | sed -n '/lost in loss record\|Invalid\|uninitialised/,/^==[0-9]*== $/p' | head -200 >&2 ;;
  esac
  exit "$status"
  ;;
*)
  echo "unknown mode $mode: use standin or octave" >&2
  exit 2
  ;;
esac
