#!/usr/bin/env bash
# The benchmark command: engine time per evaluation, host overhead and memory
# in Octave, and tarvomex beside fminsearch, de_min and samin. Installs what
# it needs, builds Release into build/bench, keeps the raw measurements in
# bench/results-raw/ and writes bench/results.md and bench/convergence.png.
#
#   bash bench/run.sh
#
# BENCH_LARGE_SEEDS (default 3) sets the seeds per problem at the 20,000
# budget; BENCH_WORKERS (default: the number of cores) the Octave processes
# that share the comparison's runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
started=$(date +%s)

bash "$ROOT/scripts/install_deps.sh" cmake make g++ libbenchmark-dev "${OCTAVE_PACKAGES[@]}" \
  octave-optim gnuplot-nox
require_octave

bench="$ROOT/bench"
build="$ROOT/build/bench"
raw="$bench/results-raw"
mkdir -p "$raw"
rm -f "$raw"/*

echo "== Build (Release)"
cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVOMEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$JOBS" --target engine_bench engine_fingerprint tarvomex_octave_mex
if [ ! -x "$build/bench/engine_bench" ]; then
  echo "engine_bench was not built: Google Benchmark (libbenchmark-dev) is missing" >&2
  exit 1
fi
mkdir -p "$build/floor"
(cd "$build/floor" && CXXFLAGS="-O2 -std=c++17" mkoctfile --mex -o call_floor.mex "$bench/call_floor.cpp")

echo "== Bit-identity of the engine"
"$build/bench/engine_fingerprint" > "$raw/fingerprint-output.txt"
if cmp -s "$raw/fingerprint-output.txt" "$bench/engine_fingerprint.txt"; then
  echo "identical: $(grep -c ' evals=' "$bench/engine_fingerprint.txt") seeded runs and the building blocks, $(wc -l < "$bench/engine_fingerprint.txt") lines" > "$raw/fingerprint.txt"
else
  echo "The engine's results differ from bench/engine_fingerprint.txt:" >&2
  diff "$bench/engine_fingerprint.txt" "$raw/fingerprint-output.txt" | head -5 >&2
  exit 1
fi
cat "$raw/fingerprint.txt"

echo "== Engine benchmark"
"$build/bench/engine_bench" --benchmark_repetitions=7 --benchmark_display_aggregates_only=true \
  --benchmark_out="$raw/engine.json" --benchmark_out_format=json

octave=(octave-cli --no-gui --norc --quiet --no-history --eval)
host_path="addpath('$build/octave'); addpath('$build/floor'); addpath('$bench/host');"

echo "== Host overhead"
"${octave[@]}" "$host_path host_overhead('$raw/host.txt', 11)"

echo "== Memory"
"${octave[@]}" "$host_path memory_probe(1e3, '$raw/memory-small.txt')"
"${octave[@]}" "$host_path memory_probe(1e6, '$raw/memory-large.txt')"

echo "== Peers"
workers="${BENCH_WORKERS:-$JOBS}"
large_seeds="${BENCH_LARGE_SEEDS:-3}"
pids=()
for w in $(seq 1 "$workers"); do
  "${octave[@]}" "addpath('$build/octave'); addpath('$bench/peers'); peers_worker($w, $workers, $large_seeds, '$raw/peers-$w.txt')" \
    > "$raw/peers-$w.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ "$failed" -ne 0 ]; then
  echo "A peers worker failed; see $raw/peers-*.log" >&2
  exit 1
fi

echo "== Results"
elapsed=$(( $(date +%s) - started ))
{
  echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//' || echo unknown)"
  echo "cores=$(nproc)"
  echo "optim=$(dpkg-query -W -f='${Version}' octave-optim 2>/dev/null || echo unknown)"
  echo "compiler=$(g++ --version | head -1)"
  echo "elapsed=$((elapsed / 60)) min $((elapsed % 60)) s before writing the results"
} > "$raw/machine.txt"
"${octave[@]}" "addpath('$bench'); write_results('$raw', '$bench/results.md', '$bench/convergence.png', $workers)"
echo "Wrote bench/results.md and bench/convergence.png in $(( $(date +%s) - started )) s"
