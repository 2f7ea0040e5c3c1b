#!/usr/bin/env bash
# SIGKILL at chosen moments of tarvomin calls that checkpoint, then the same
# call again: it must resume and return what the call never interrupted
# returns, bit for bit (x, fval, exitflag and the whole output but its
# checkpoint field), and once more at once from the finished checkpoint
# without calling fun.
#   kill_resume_test.sh MEX_DIR OCTAVE_CLI KILL_SHIM
# The calls are those of checkpoint_test_problem.m. A moment is one or more
# kills in a row on the same file, then the resume; each kill is
#   eval:N     fun kills the process group at its N-th call in the process
#   finish:N   the same, counting only the calls of a local finish
#   write:N    KILL_SHIM (LD_PRELOAD) writes half of the N-th write into the
#              ".part" file, then kills the group
#   rename:N   KILL_SHIM kills the group on entry to the N-th rename of the
#              ".part" file, which is never made
#   renamed:N  KILL_SHIM kills the group just after that rename
#   session-write:N, session-rename:N, session-renamed:N
#              the same, counting in the Octave session alone, not in its
#              parallel workers
# N may be arithmetic on the uninterrupted call's counts: total (funcCount),
# search (without the local finish's), start1, start2 (each start's), and
# writes and renames (of ".part" files, which KILL_SHIM logs; in all
# processes), session_renames (in the session alone).
# Every Octave runs in a process group of its own; no process of any run may
# be left (checked after each). The moments and their outcomes are printed
# as a table. Without Octave's parallel package the parallel moments are
# skipped (exit code 77 at the end), except with CI set, where that fails.
# CHECKPOINT_MOMENTS (a regular expression) selects moments by their case
# or description.
set -euo pipefail

mex_dir="$(cd "${1:?usage: kill_resume_test.sh MEX_DIR OCTAVE_CLI KILL_SHIM}" && pwd)"
octave="${2:?usage: kill_resume_test.sh MEX_DIR OCTAVE_CLI KILL_SHIM}"
shim="${3:?usage: kill_resume_test.sh MEX_DIR OCTAVE_CLI KILL_SHIM}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvomex-kill.XXXXXX")"
source "$here/checkpoint_test_lib.sh"

cleanup() {
  no_process_left || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "kill test: $*" >&2
  show_logs 20
  exit 1
}
logs=()

[ -f "$shim" ] || fail "no kill shim at $shim"
have_nlopt="$(cd "$work" && "$octave" --no-gui --norc --quiet --eval "addpath('$mex_dir'); \
  try, tarvomin(@(x) sum(x .^ 2), 0, 1, 'MaxFunEvals', 20, 'HybridFcn', 'bobyqa', 'Display', 'off'); \
  disp(1), catch, disp(0), end" 2>/dev/null | tail -1)"
have_parallel="$("$octave" --no-gui --norc --quiet --eval "disp(~isempty(ver('parallel')))" | tail -1)"

# case | what the moment is | kills
moments="$(cat <<'EOF'
serial       | first call, after the call's opening checkpoint | eval:1
serial       | last call of the first cycle          | eval:100
serial       | first call after the first cycle's checkpoint | eval:101
serial       | mid search                            | eval:1550
serial       | late search                           | eval:total-1
serial       | the last call                         | eval:total
serial       | three kills in a row, then a fourth inside a write | eval:700 eval:700 eval:700 write:3
serial       | inside the first write                | write:1
serial       | inside a write mid search             | write:writes/2
serial       | before the first rename               | rename:1
serial       | just after the first rename           | renamed:1
serial       | before a rename mid search            | rename:renames/2
serial       | before the last rename                | rename:renames
serial       | just after the last rename            | renamed:renames
starts       | mid start 1                           | eval:start1/2
starts       | last call of start 1                  | eval:start1
starts       | first call of start 2                 | eval:start1+1
starts       | mid start 3                           | eval:start1+start2+start1/2
starts       | before the last rename                | rename:renames
parallel     | early in the workers                  | eval:50
parallel     | mid starts in the workers             | eval:start1/2
parallel     | last call of a start in a worker      | eval:start1
parallel     | two kills in a row in the workers     | eval:300 eval:300
parallel     | inside a write in the workers         | write:5
parallel     | before a rename in the workers        | rename:8
parallel     | before the rename of the gathered starts | session-rename:session_renames-1
parallel     | just after the rename of the gathered starts | session-renamed:session_renames-1
parallel_fminsearch | mid starts in the workers        | eval:300
parallel_fminsearch | first call of fminsearch         | finish:1
parallel_fminsearch | mid fminsearch                   | finish:(total-search)/2
fminsearch   | mid search                            | eval:search/2
fminsearch   | first call of fminsearch              | finish:1
fminsearch   | mid fminsearch                        | finish:(total-search)/2
fminsearch   | last call of fminsearch               | finish:total-search
fminsearch   | just after the last rename            | renamed:renames
bobyqa       | first call of a bobyqa finish         | finish:1
bobyqa       | mid bobyqa finishes                   | finish:(total-search)/2
bobyqa       | mid search, then in a bobyqa finish   | eval:search/2 finish:20
bobyqa_sbplx | early in the finishes                 | finish:10
bobyqa_sbplx | late in the finishes                  | finish:(total-search)*9/10
maxtime      | mid search                            | eval:1234
maxtime      | before a rename mid search            | rename:renames/3
output       | mid search                            | eval:1234
output       | just after a rename mid search        | renamed:renames/2
interval     | mid search                            | eval:1500
interval     | two kills in a row                    | eval:2000 eval:700
EOF
)"
if [ -n "${CHECKPOINT_MOMENTS:-}" ]; then
  moments="$(grep -E -- "$CHECKPOINT_MOMENTS" <<<"$moments" || true)"
  [ -n "$moments" ] || fail "no moment matches CHECKPOINT_MOMENTS=$CHECKPOINT_MOMENTS"
fi
field() { cut -d'|' -f"$2" <<<"$1" | sed 's/^ *//; s/ *$//'; }

skipped=""
declare -A reference total search start1 start2 writes renames session_renames
# The uninterrupted call of a case: without a checkpoint (the reference),
# then with a fresh one, which must not change it, logging the writes and
# renames of its ".part" file; then once more on the finished file.
take_reference() {
  local name="$1" log="$work/$1-reference.log" full="$work/$1-full.log" counts
  logs=("$log" "$full")
  run_octave "$log" "checkpoint_test_run('$name', '', 0)" ||
    fail "$name: the uninterrupted call failed"
  reference[$name]="$(line_of "$log" RESULT)"
  [ -n "${reference[$name]}" ] || fail "$name: the uninterrupted call printed no result"
  read -r total[$name] search[$name] start1[$name] start2[$name] _ <<<"$(line_of "$log" COUNTS) 0 0"
  run_octave "$full" "checkpoint_test_run('$name', '$work/$name-full.mat', 0, true)" \
    LD_PRELOAD="$shim" TARVOMEX_SHIM_LOG="$work/$name.events" ||
    fail "$name: the uninterrupted call with a checkpoint failed"
  [ "$(line_of "$full" RESULT)" = "${reference[$name]}" ] ||
    fail "$name: the call with a checkpoint returned something else than the call without"
  [ "$(line_of "$full" CHECKPOINT)" = "0 0" ] ||
    fail "$name: a call on no file says it resumed: output.checkpoint $(line_of "$full" CHECKPOINT)"
  [ "$(line_of "$full" AGAIN_RESULT)" = "${reference[$name]}" ] ||
    fail "$name: called again on its finished checkpoint, the call returned something else"
  [ "$(line_of "$full" AGAIN_CHECKPOINT)" = "1 ${total[$name]}" ] ||
    fail "$name: on its finished checkpoint output.checkpoint is '$(line_of "$full" AGAIN_CHECKPOINT)', not resumed at ${total[$name]}"
  writes[$name]="$(grep -c '^write ' "$work/$name.events" || true)"
  renames[$name]="$(grep -c '^rename ' "$work/$name.events" || true)"
  # The session writes first, at the start of the call.
  local session
  session="$(head -1 "$work/$name.events" | cut -d' ' -f2)"
  session_renames[$name]="$(grep -c "^rename $session\$" "$work/$name.events" || true)"
  [ "${renames[$name]}" -ge 1 ] ||
    fail "$name: no checkpoint was written as a .part file renamed over the checkpoint"
  echo "$name: uninterrupted $(line_of "$log" COUNTS)evaluations; the call with a checkpoint wrote" \
    "${writes[$name]} times into .part and renamed it ${renames[$name]} times"
}

# The value of a kill's count for a case.
count_of() {
  local name="$1" expression="$2"
  local total="${total[$name]}" search="${search[$name]}" start1="${start1[$name]}" \
        start2="${start2[$name]}" writes="${writes[$name]}" renames="${renames[$name]}" \
        session_renames="${session_renames[$name]}"
  local value=$((expression))
  [ "$value" -ge 1 ] || value=1
  echo "$value"
}

# The files there after a kill: the checkpoint (with its funcCount when it
# loads) and a .part beside it.
files_there() {
  local file="$1" there=""
  [ -e "$file" ] && there="checkpoint"
  [ -e "$file.part" ] && there="${there:+$there+}.part"
  echo "${there:-none}"
}

rows=()
number=0
while IFS= read -r moment; do
  [ -n "$moment" ] || continue
  name="$(field "$moment" 1)"
  what="$(field "$moment" 2)"
  kills="$(field "$moment" 3)"
  if { [[ "$name" == bobyqa* ]] && [ "$have_nlopt" != 1 ]; } ||
     { [ "$name" = parallel ] && [ "$have_parallel" != 1 ]; }; then
    if [ "$name" = parallel ] && [ -n "${CI:-}" ]; then
      fail "Octave has no parallel package (octave-parallel); CI is set, so this is not skipped"
    fi
    if [[ "$name" == bobyqa* ]] && [ "${TARVOMEX_EXPECT_NLOPT:-}" = 1 ]; then
      fail "the build is meant to have NLopt, but tarvomin's MEX has none"
    fi
    skipped="$skipped $name"
    continue
  fi
  [ -n "${reference[$name]:-}" ] || take_reference "$name"
  number=$((number + 1))
  file="$work/moment-$number.mat"
  logs=()
  after=""
  step=0
  for kill in $kills; do
    step=$((step + 1))
    kind="${kill%%:*}"
    n="$(count_of "$name" "${kill#*:}")"
    only=()
    if [[ "$kind" == session-* ]]; then
      only=(TARVOMEX_KILL_SESSION_ONLY=1)
      kind="${kind#session-}"
    fi
    log="$work/moment-$number-kill-$step.log"
    logs+=("$log")
    case "$kind" in
      eval)    run=("checkpoint_test_run('$name', '$file', $n)") ;;
      finish)  run=("checkpoint_test_run('$name', '$file', $n, false, 'finish')") ;;
      write)   run=("checkpoint_test_run('$name', '$file', 0)" LD_PRELOAD="$shim" TARVOMEX_KILL_WRITE="$n" "${only[@]}") ;;
      rename)  run=("checkpoint_test_run('$name', '$file', 0)" LD_PRELOAD="$shim" TARVOMEX_KILL_RENAME="$n" "${only[@]}") ;;
      renamed) run=("checkpoint_test_run('$name', '$file', 0)" LD_PRELOAD="$shim" TARVOMEX_KILL_RENAMED="$n" "${only[@]}") ;;
      *) fail "unknown kill '$kill'" ;;
    esac
    status=0
    run_octave "$log" "${run[@]}" || status=$?
    [ "$status" -eq 137 ] ||
      fail "moment $number ($name, $what): the run to be killed at $kind:$n ended with status $status"
    after="$after ${only:+session-}$kind:$n→$(files_there "$file")"
  done
  log="$work/moment-$number-resume.log"
  logs+=("$log")
  before="$(files_there "$file")"
  run_octave "$log" "checkpoint_test_run('$name', '$file', 0, true)" ||
    fail "moment $number ($name, $what): the resumed call failed"
  got="$(line_of "$log" RESULT)"
  [ "$got" = "${reference[$name]}" ] ||
    fail "moment $number ($name, $what): the resumed call returned
  $got
where the uninterrupted call returned
  ${reference[$name]}"
  [ "$(line_of "$log" AGAIN_RESULT)" = "${reference[$name]}" ] ||
    fail "moment $number ($name, $what): called again on its finished checkpoint, the call returned something else"
  [ "$(line_of "$log" AGAIN_CHECKPOINT)" = "1 ${total[$name]}" ] ||
    fail "moment $number ($name, $what): on the finished checkpoint output.checkpoint is '$(line_of "$log" AGAIN_CHECKPOINT)'"
  resumed="$(line_of "$log" CHECKPOINT)"
  saved="$(line_of "$log" FILE)"
  # A checkpoint that was there is resumed from, at its own count and
  # those of the parallel starts' checkpoints beside it that it takes up
  # (not those of starts it holds as ended, which a kill may leave).
  if [[ "$before" == checkpoint* ]]; then
    [ -n "$saved" ] || fail "moment $number ($name, $what): the checkpoint left by the kill does not load"
    starts_saved="$(line_of "$log" START_FILES)"
    held="${saved%% *}"
    for count in $starts_saved; do held=$((held + count)); done
    count="${resumed#* }"
    [ "${resumed%% *}" = 1 ] && [ "$count" -ge "${saved%% *}" ] && [ "$count" -le "$held" ] &&
      { [ -n "$starts_saved" ] || [ "$count" = "$held" ]; } ||
      fail "moment $number ($name, $what): output.checkpoint says '$resumed' (resumed, resumedFuncCount) from checkpoints of funcCount ${saved%% *} and, for the starts, '$starts_saved'"
    from="funcCount ${saved%% *}"
    [ "${saved#* }" = 1 ] && from="$from (finished)"
    [ -z "$starts_saved" ] || from="$from; starts' files ${starts_saved% }"
  else
    [ "$resumed" = "0 0" ] ||
      fail "moment $number ($name, $what): no checkpoint was left, yet output.checkpoint says '$resumed'"
    from="the start (no checkpoint)"
  fi
  rows+=("$(printf '%3d | %-19s | %-52s | %-58s | %-44s | same result' \
    "$number" "$name" "$what" "${after# }" "$from")")
done <<<"$moments"

no_process_left || fail "processes of the runs were left behind"
[ "$number" -gt 0 ] || fail "no moment was run"
printf '%3s | %-19s | %-52s | %-58s | %-44s | %s\n' "#" call moment "kills → files left" \
  "resumed from" outcome
for row in "${rows[@]}"; do echo "$row"; done
echo "kill test: $number moments, each resumed to the uninterrupted result bit for bit; no process left behind${skipped:+; not run (missing here):$skipped}"
# Without the parallel package (outside CI) ctest shows the test skipped.
[[ " $skipped " != *" parallel "* ]] || exit 77
