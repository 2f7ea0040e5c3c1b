#!/usr/bin/env bash
# The surrogate method's measurements of results.md: the time per
# evaluation (surrogate_speed, Google Benchmark) and the quality table
# beside the CMA-ES and random search (surrogate_quality, the problems run
# as four processes at once, rows in the table's order).
#   bench/surrogate/run.sh [SEEDS]   (11; BUILD=build/NAME picks the build tree)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD:-$root/build/dev}"
seeds="${1:-11}"
cmake --build "$build" -j 4 --target surrogate_speed surrogate_quality >/dev/null
"$build/bench/surrogate_speed"
parts="$(mktemp -d)"
trap 'rm -rf "$parts"' EXIT
"$build/bench/surrogate_quality" "$seeds" 2 5 10 >"$parts/1" &
PROBLEMS=sphere,ellipsoid "$build/bench/surrogate_quality" "$seeds" 20 >"$parts/2" &
PROBLEMS=rosenbrock,rastrigin "$build/bench/surrogate_quality" "$seeds" 20 >"$parts/3" &
PROBLEMS=schwefel "$build/bench/surrogate_quality" "$seeds" 20 >"$parts/4" &
wait
echo "| problem | N | 10 N | 20 N | 50 N | 100 N |"
echo "|---|---|---|---|---|---|"
cat "$parts/1" "$parts/2" "$parts/3" "$parts/4"
