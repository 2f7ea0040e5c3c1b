#!/usr/bin/env bash
# Parallel workers end when the Octave session that started them dies: a
# session running tarvomin with UseParallel is killed with SIGKILL (which
# nothing in it can catch), and every worker that was evaluating its cost
# must be gone within a few seconds, not run on to the end of its start.
# Two kinds: parallel starts (each worker runs a whole start) and one start
# whose batches run on the workers.
#   orphan_workers_test.sh MEX_DIR [OCTAVE_CLI]
# Skipped (exit code 77) without Octave's parallel package, except with CI
# set, where that fails.
set -euo pipefail

mex_dir="$(cd "${1:?usage: orphan_workers_test.sh MEX_DIR [OCTAVE_CLI]}" && pwd)"
octave="${2:-octave-cli}"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvomex-orphans.XXXXXX")"
session=""
cleanup() {
  local pid
  if [ -n "$session" ]; then kill -KILL "$session" 2>/dev/null || true; fi
  # Whatever a failed run left behind.
  for pid in $(worker_pids); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "orphan test: $*" >&2
  cat "$work/session.log" >&2 2>/dev/null || true
  exit 1
}

have_parallel="$("$octave" --no-gui --norc --quiet --eval "disp(~isempty(ver('parallel')))" | tail -1)"
if [ "$have_parallel" != 1 ]; then
  [ -z "${CI:-}" ] || fail "Octave has no parallel package (CI is set, so this is not skipped)"
  echo "orphan test: skipped, Octave has no parallel package"
  exit 77
fi

# The cost leaves a file named after each process that evaluates it, and
# takes a while, so that the workers are busy when the session dies.
cat > "$work/slow_cost.m" <<EOF_COST
function f = slow_cost(x)
persistent noted
if isempty(noted)
  noted = true;
  fclose(fopen(sprintf('$work/pids/%d', getpid()), 'w'));
end
pause(0.05);
f = sum((x(:) - 0.2) .^ 2);
end
EOF_COST

# The processes that evaluated the cost, but the session, still alive (a
# zombie has ended).
worker_pids() {
  local file pid state
  for file in "$work"/pids/*; do
    [ -e "$file" ] || continue
    pid="${file##*/}"
    [ "$pid" != "$session" ] || continue
    state="$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null || true)"
    if [ -n "$state" ] && [ "$state" != Z ]; then echo "$pid"; fi
  done
}

worker_count() {
  local count=0 file
  for file in "$work"/pids/*; do
    [ -e "$file" ] && [ "${file##*/}" != "$session" ] && count=$((count + 1))
  done
  echo "$count"
}

# kind | the tarvomin call, which would run for many minutes
kinds="$(cat <<'EOF_KINDS'
parallel starts | tarvomin(@slow_cost, -ones(1, 3), ones(1, 3), 'MaxFunEvals', 1e6, 'Starts', 3, 'UseParallel', true, 'HybridFcn', 'none', 'Display', 'off')
the batches of one start | tarvomin(@slow_cost, -ones(1, 3), ones(1, 3), 'MaxFunEvals', 1e6, 'UseParallel', true, 'Workers', 3, 'HybridFcn', 'none', 'Display', 'off')
EOF_KINDS
)"
while IFS='|' read -r kind command; do
  kind="$(echo "$kind" | sed 's/^ *//; s/ *$//')"
  rm -rf "$work/pids"
  mkdir "$work/pids"
  (cd "$work" && exec "$octave" --no-gui --norc --quiet --no-history \
    --eval "addpath('$mex_dir'); $command" >"$work/session.log" 2>&1) &
  session=$!
  deadline=$((SECONDS + 60))
  until [ "$(worker_count)" -ge 2 ]; do
    kill -0 "$session" 2>/dev/null || fail "$kind: the session ended before its workers ran"
    [ "$SECONDS" -lt "$deadline" ] || fail "$kind: no two workers evaluated the cost within 60 s"
    sleep 0.1
  done
  sleep 0.5
  workers="$(worker_pids | tr '\n' ' ')"
  [ -n "$workers" ] || fail "$kind: the workers ended before the session was killed"
  kill -KILL "$session"
  wait "$session" 2>/dev/null || true
  session=""
  deadline=$((SECONDS + 5))
  while [ -n "$(worker_pids)" ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "$kind: workers $(worker_pids | tr '\n' ' ')still run 5 s after their session was killed"
    sleep 0.1
  done
  echo "orphan test: $kind: workers $workers ended with their session"
done <<<"$kinds"
