#!/usr/bin/env bash
# Field check: our CMA-ES (bench/cmaes/cmaes_field) beside Debian's
# python3-cmaes (field_peer.py) on the same problems, starts and sigma, in
# the same run. Prints the median evaluations to a cost below 1e-8 over the
# seeds that got there, and how many did.
#   bench/cmaes/run.sh [SEEDS [HALF_WIDTH]]   (BUILD=build/NAME picks the build tree)
# The box [-HALF_WIDTH, HALF_WIDTH] (10) keeps the start (3, sigma 2) away
# from the faces, so that neither method's bound handling plays a part.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-$root/build/cmaes-dev}"
seeds="${1:-11}"
half_width="${2:-10}"
cmake --build "$build" --target cmaes_field >/dev/null
ours="$(mktemp)"
peer="$(mktemp)"
trap 'rm -f "$ours" "$peer"' EXIT
"$build/bench/cmaes_field" "$seeds" "$half_width" >"$ours" &
ours_pid=$!
# One thread for numpy: the peer's matrices are small.
OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 /usr/bin/python3 "$here/field_peer.py" "$seeds" "$half_width" >"$peer"
wait "$ours_pid"
/usr/bin/python3 - "$ours" "$peer" <<'PY'
import statistics
import sys

runs = {}
for path in sys.argv[1:]:
    for line in open(path):
        who, problem, n, seed, evaluations = line.split()
        runs.setdefault((problem, int(n)), {}).setdefault(who, []).append(int(evaluations))

def cell(values):
    reached = [v for v in values if v > 0]
    median = statistics.median(reached) if reached else float("nan")
    return median, f"{median:8.0f} ({len(reached)}/{len(values)})"

print(f"{'problem':<18} {'n':>3} {'ours':>16} {'python3-cmaes':>16} {'ours/peer':>10}")
for (problem, n), by in sorted(runs.items(), key=lambda item: (item[0][1], item[0][0])):
    ours, ours_text = cell(by.get("ours", []))
    peer, peer_text = cell(by.get("peer", []))
    print(f"{problem:<18} {n:>3} {ours_text:>16} {peer_text:>16} {ours / peer:>10.2f}")
PY
