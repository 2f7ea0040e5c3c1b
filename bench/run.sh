#!/usr/bin/env bash
# The benchmark command: engine time per evaluation, host overhead and memory
# in Octave, tarvomex and tarvomin beside fminsearch, de_min, samin and
# SciPy's dual_annealing, tarvomin's function-handle path against a MEX that
# only calls the handle, the wall time of tarvomin's starts, serial and
# parallel, and tarvomin with a vectorised cost beside Octave's ga and SciPy's
# differential_evolution, the cost of tarvomin's checkpoints, and the time
# tarvomin's default scheme adds per evaluation, by N and with a vectorised
# cost. Installs what it needs, builds Release into build/bench, keeps the raw
# measurements in bench/results-raw/ and writes bench/results.md and
# bench/convergence.png.
#
#   bash bench/run.sh                    every section, results.md written anew
#   bash bench/run.sh --host-only        host overhead, memory and the handle path
#   bash bench/run.sh --sections=handle  any of engine,host,memory,peers,handle,starts,vectorized,
#                                        checkpoint,scheme
#   bash bench/run.sh --noiseless [--quick]
#                                        tarvomin and its peers on the standard
#                                        noiseless suite of 24 functions, alone
#                                        (bench/bbob/run.sh; its own results.md)
#
# A run of some sections (also BENCH_SECTIONS=handle,memory) replaces only
# those sections of bench/results.md, each saying when and where it was
# measured.
# BENCH_BUILD (default build/bench) is the build folder; BENCH_LARGE_SEEDS
# (default 3) sets the seeds per problem at the 20,000 budget; BENCH_WORKERS
# (default: the number of cores) the processes, first Python's and then
# Octave's, that share the comparison's runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
if [ "${1:-}" = --noiseless ]; then
  exec bash "$ROOT/bench/bbob/run.sh" "${@:2}"
fi
started=$(date +%s)

all_sections="engine,host,memory,peers,handle,starts,vectorized,checkpoint,scheme"
sections="${BENCH_SECTIONS:-$all_sections}"
for argument in "$@"; do
  case "$argument" in
    --host-only) sections="host,memory,handle" ;;
    --sections=*) sections="${argument#--sections=}" ;;
    *) echo "usage: bash bench/run.sh [--host-only | --sections=engine,host,memory,peers,handle,starts,vectorized,checkpoint,scheme]" >&2
       exit 2 ;;
  esac
done
for name in ${sections//,/ }; do
  case ",$all_sections," in
    *",$name,"*) ;;
    *) echo "unknown section '$name'; the sections are $all_sections" >&2; exit 2 ;;
  esac
done
runs() { case ",$sections," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

bash "$ROOT/scripts/install_deps.sh" "${BUILD_PACKAGES[@]}" libbenchmark-dev "${OCTAVE_PACKAGES[@]}" \
  octave-optim octave-parallel octave-ga gnuplot-nox python3-scipy
require_octave

bench="$ROOT/bench"
build="${BENCH_BUILD:-$ROOT/build/bench}"
raw="$bench/results-raw"
mkdir -p "$raw"
rm -f "$raw"/*

echo "== Build (Release)"
cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVOMEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$JOBS" --target engine_bench engine_fingerprint tarvomex_octave_mex \
  bench_floor_mex
if [ ! -x "$build/bench/engine_bench" ]; then
  echo "engine_bench was not built: Google Benchmark (libbenchmark-dev) is missing" >&2
  exit 1
fi

# The engine once more with the flags the Octave package compiles it with,
# which are Octave's own followed by the package's: what a user who runs
# pkg install gets.
package_flags="$(make -s -f "$ROOT/packaging/octave/Makefile" print-cxxflags)"
package_build="$build-package-flags"
echo "== Build (the Octave package's flags: $package_flags)"
cmake -S "$ROOT" -B "$package_build" -DCMAKE_BUILD_TYPE=PackageFlags -DCMAKE_CXX_FLAGS="$package_flags" \
  -DTARVOMEX_BUILD_TESTS=OFF -DTARVOMEX_BUILD_OCTAVE=OFF >/dev/null
cmake --build "$package_build" -j "$JOBS" --target engine_bench engine_fingerprint
echo "$(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:STRING=//p' "$build/CMakeCache.txt") -Wall -Wextra -ffp-contract=off -fno-fast-math" \
  > "$raw/flags-cmake.txt"
echo "$package_flags" > "$raw/flags-package.txt"

echo "== Bit-identity of the engine"
for variant in cmake package; do
  folder="$build"
  [ "$variant" = package ] && folder="$package_build"
  "$folder/bench/engine_fingerprint" > "$raw/fingerprint-output-$variant.txt"
  if cmp -s "$raw/fingerprint-output-$variant.txt" "$bench/engine_fingerprint.txt"; then
    echo "identical: $(grep -c ' evals=' "$bench/engine_fingerprint.txt") seeded runs and the building blocks, $(wc -l < "$bench/engine_fingerprint.txt") lines" > "$raw/fingerprint-$variant.txt"
  else
    echo "The engine's results ($variant build) differ from bench/engine_fingerprint.txt:" >&2
    diff "$bench/engine_fingerprint.txt" "$raw/fingerprint-output-$variant.txt" | head -5 >&2
    exit 1
  fi
  echo "$variant: $(cat "$raw/fingerprint-$variant.txt")"
done

# The host sections set their figures beside the engine's own time. The two
# builds run in turn, one repetition each, so that the machine's load falls
# on both alike.
if runs engine || runs host || runs handle || runs vectorized; then
  echo "== Engine benchmark"
  for repetition in 1 2 3 4 5 6 7; do
    "$build/bench/engine_bench" --benchmark_out="$raw/engine-cmake-$repetition.json" \
      --benchmark_out_format=json > /dev/null
    "$package_build/bench/engine_bench" --benchmark_out="$raw/engine-package-$repetition.json" \
      --benchmark_out_format=json > /dev/null
  done
fi

octave=(octave-cli --no-gui --norc --quiet --no-history --eval)
cmake_path="addpath('$build/octave'); addpath('$build/floor'); addpath('$bench/host');"

# The sections after the engine's time what users install: the Octave
# package, built and installed by pkg install as a user's session does.
if runs host || runs memory || runs handle || runs starts || runs vectorized || runs checkpoint \
    || runs scheme; then
  echo "== The Octave package"
  package_home="$build/package-home"
  rm -rf "$package_home" && mkdir -p "$package_home/prefix"
  tarball="$(bash "$ROOT/scripts/package.sh" "$package_home")"
  HOME="$package_home" "${octave[@]}" "addpath('$bench/host'); install_package('$tarball', '$package_home/prefix', '$raw/package-folder.txt')" > "$raw/package-install.log" 2>&1 || {
    echo "pkg install of $tarball failed; see $raw/package-install.log" >&2
    exit 1
  }
  package_mex="$(cat "$raw/package-folder.txt")"
fi
host_path="addpath('${package_mex:-}'); addpath('$build/floor'); addpath('$bench/host');"

if runs host; then
  echo "== Host overhead"
  # Many short alternating repetitions: a single one can be off by 15% on a
  # shared machine. First the CMake build's tarvomex, then the package's.
  "${octave[@]}" "$cmake_path host_overhead('$raw/host-cmake.txt', 31, 20000, 'CMake')"
  "${octave[@]}" "$host_path host_overhead('$raw/host-package.txt', 31, 20000, 'package')"
fi

if runs memory; then
  echo "== Memory"
  "${octave[@]}" "$host_path memory_probe(1e3, '$raw/memory-small.txt')"
  "${octave[@]}" "$host_path memory_probe(1e6, '$raw/memory-large.txt')"
fi

if runs handle; then
  echo "== Handle path"
  "${octave[@]}" "$host_path handle_overhead('$raw/handle.txt', 31, 20000)"
  "${octave[@]}" "$host_path memory_probe(1e3, '$raw/memory-tarvomin-small.txt', 'tarvomin')"
  "${octave[@]}" "$host_path memory_probe(1e6, '$raw/memory-tarvomin-large.txt', 'tarvomin')"
fi

if runs starts; then
  echo "== Starts, serial and parallel"
  # The workers warn about the timing's stand-in for nproc, once per call.
  "${octave[@]}" "$host_path starts_timing('$raw/starts.txt', 9)" 2> "$raw/starts.log" || {
    echo "starts_timing failed; see $raw/starts.log" >&2
    exit 1
  }
fi

if runs vectorized; then
  echo "== Vectorised costs"
  "${octave[@]}" "$host_path vectorized_timing('$raw/vectorized.txt', 9)"
  /usr/bin/python3 "$bench/peers/de_vectorized_timing.py" "$raw/vectorized-scipy.txt" 9
fi

if runs checkpoint; then
  echo "== Checkpoints"
  "${octave[@]}" "$host_path checkpoint_timing('$raw/checkpoint.txt', 15)"
fi

if runs scheme; then
  echo "== The default scheme: time beyond the cost by N, and a vectorised cost"
  # Repetitions per N = 10, 100, 300, 1000 (a call is 100 x N evaluations),
  # and at most 240 s for all four.
  "${octave[@]}" "$host_path scheme_time_by_n('$raw/scheme-by-n.txt', [101 51 25 9], 240)"
  "${octave[@]}" "$host_path vectorized_scheme('$raw/vectorized-scheme.txt', 21)"
fi

workers="${BENCH_WORKERS:-$JOBS}"
if runs peers; then
  echo "== Peers"
  peers_started=$(date +%s)
  large_seeds="${BENCH_LARGE_SEEDS:-3}"
  # Debian's python3, the one python3-scipy installs into (a python3 of
  # pyenv or a virtual environment may come first in PATH).
  python=/usr/bin/python3
  if ! "$python" -c 'import scipy.optimize' 2>/dev/null; then
    echo "$python cannot import scipy: install the Debian package python3-scipy" >&2
    exit 1
  fi
  # The Python peer reads its budgets, boxes and shifts from Octave, and its
  # test functions must give Octave's costs before any run counts.
  "${octave[@]}" "addpath('$bench/peers'); peers_problems_file('$raw/peers-problems.txt', $large_seeds)"
  if ! "$python" "$bench/peers/dual_annealing_runs.py" check "$raw/peers-problems.txt" \
      > "$raw/peers-check.txt"; then
    echo "The benchmark stops here: the Python peer would not minimise the functions Octave's methods do." >&2
    exit 1
  fi
  echo "test functions in Octave and Python: $(grep -m1 '^points=' "$raw/peers-check.txt" | cut -d= -f2) points agree"
  # One after the other: the Python runs take seconds, and the Octave
  # processes then have the cores to themselves.
  python_worker() {
    "$python" "$bench/peers/dual_annealing_runs.py" run "$raw/peers-problems.txt" "$1" "$workers" \
      "$raw/dual-annealing-$1.txt"
  }
  octave_worker() {
    "${octave[@]}" "addpath('$build/octave'); addpath('$bench/peers'); peers_worker($1, $workers, $large_seeds, '$raw/peers-$1.txt')"
  }
  run_workers() {  # the logs' name, the function that runs worker $1
    local pids=() failed=0
    for w in $(seq 1 "$workers"); do
      "$2" "$w" > "$raw/$1-$w.log" 2>&1 &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    if [ "$failed" -ne 0 ]; then
      echo "A peers worker failed; see $raw/$1-*.log" >&2
      exit 1
    fi
  }
  python_started=$(date +%s)
  run_workers dual-annealing python_worker
  python_seconds=$(( $(date +%s) - python_started ))
  run_workers peers octave_worker
  peers_seconds=$(( $(date +%s) - peers_started ))
  printf 'seconds=%d\npython_seconds=%d\n' "$peers_seconds" "$python_seconds" > "$raw/peers-time.txt"
  echo "peers: $((peers_seconds / 60)) min $((peers_seconds % 60)) s"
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
  echo "command=${BENCH_SECTIONS:+BENCH_SECTIONS=$BENCH_SECTIONS }${BENCH_LARGE_SEEDS:+BENCH_LARGE_SEEDS=$BENCH_LARGE_SEEDS }bash bench/run.sh${*:+ $*}"
} > "$raw/machine.txt"
section_list="{'${sections//,/\', \'}'}"
"${octave[@]}" "addpath('$bench'); addpath('$bench/peers'); write_results('$raw', '$bench/results.md', '$bench/convergence.png', $workers, $section_list)"
echo "Wrote bench/results.md ($sections) in $(( $(date +%s) - started )) s"
