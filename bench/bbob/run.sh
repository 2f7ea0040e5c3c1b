#!/usr/bin/env bash
# tarvomin in its documented settings beside CMA-ES with IPOP restarts,
# SciPy's dual_annealing and differential_evolution, NLopt's CRS2, ISRES,
# MLSL and DIRECT-L and fminsearch with restarts, on the standard noiseless
# suite of 24 functions in the box [-5, 5]^D. Installs what it needs, builds
# the suite (bench/bbob/noiseless.cpp) as Octave's MEX and as the shared
# library that the Python peers load, checks that both give the same costs
# bit for bit, runs every method once per function, instance and dimension
# at a budget of 10,000 x D evaluations and writes the tables and the
# empirical cumulative distributions.
#
#   bash bench/bbob/run.sh          the full run: D = 2, 3, 5, 10, 20, 40, instances
#                                   1-5; writes bench/bbob/results.md and
#                                   bench/bbob/ecdf-*.png (raw runs in
#                                   bench/bbob/results-raw/), its summary in
#                                   bench/results.md and the plots in
#                                   docs/images/noiseless-ecdf-*.png
#   bash bench/bbob/run.sh --small  the small budgets: 10, 20, 50 and 100 x D,
#                                   each a run of its own, D = 2, 3, 5, 10, 20,
#                                   instances 1-5, tarvomin's defaults and every
#                                   peer with optuna's TPE and NLopt's BOBYQA
#                                   with restarts; writes the last section of
#                                   bench/bbob/results.md (the full run's part
#                                   stays) and bench/bbob/ecdf-small.png (raw
#                                   runs in bench/bbob/results-raw-small/)
#   bash bench/bbob/run.sh --quick  D = 2, 3, instance 1, 1,000 x D, then the
#                                   small budgets' steps at 10 x D alone: the
#                                   same steps in a minute or two; writes only
#                                   into the build folder (NOISELESS_BUILD/bbob-quick)
#
# NOISELESS_BUILD (default build/bench) is the build folder, NOISELESS_WORKERS (default:
# the number of cores) the processes that share the runs, NOISELESS_DIMENSIONS and
# NOISELESS_INSTANCES (comma-separated) replace the full run's lists, and NOISELESS_OUT
# (default bench/bbob) is where a full run writes; NOISELESS_METHODS (comma-separated, for
# studies with NOISELESS_OUT) runs only those methods (the full run runs TPE and BOBYQA
# with restarts only when named here); with NOISELESS_OUT set it leaves
# bench/results.md alone. NOISELESS_RESUME=1 takes a full or small run up again: the runs
# already in its raw folder stay, and only the others are run. With --small,
# NOISELESS_SMALL_BUDGETS (default 10,20,50,100) are the budgets per variable and
# NOISELESS_TPE_LIMITS (default 500,2000) the evaluations up to which TPE runs every
# instance, then the first alone (none beyond): its time per trial grows with the trials.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
started=$(date +%s)

mode=full
for argument in "$@"; do
  case "$argument" in
    --quick) mode=quick ;;
    --small) mode=small ;;
    *) echo "usage: bash bench/bbob/run.sh [--quick | --small]" >&2; exit 2 ;;
  esac
done

bash "$ROOT/scripts/install_deps.sh" "${BUILD_PACKAGES[@]}" "${OCTAVE_PACKAGES[@]}" pkg-config libnlopt-dev \
  "${NOISELESS_PACKAGES[@]}"
require_octave
# Debian's python3, the one the packages above install into (a python3 of
# pyenv or a virtual environment may come first in PATH). A missing peer is
# an error, never a method left out.
python=/usr/bin/python3
if ! "$python" -c 'import scipy.optimize, cmaes, nlopt, optuna, matplotlib' 2>/dev/null; then
  echo "$python cannot import scipy, cmaes, nlopt, optuna and matplotlib: install the Debian packages ${NOISELESS_PACKAGES[*]}" >&2
  exit 1
fi

here="$ROOT/bench/bbob"
build="${NOISELESS_BUILD:-$ROOT/build/bench}"
resume="${NOISELESS_RESUME:-0}"
if [ "$mode" = quick ]; then
  out="$build/bbob-quick"
  dimensions="${NOISELESS_DIMENSIONS:-2,3}"
  instances="${NOISELESS_INSTANCES:-1}"
  resume=0
else
  out="${NOISELESS_OUT:-$here}"
  dimensions="${NOISELESS_DIMENSIONS:-2,3,5,10,20,40}"
  [ "$mode" = small ] && dimensions="${NOISELESS_DIMENSIONS:-2,3,5,10,20}"
  instances="${NOISELESS_INSTANCES:-1,2,3,4,5}"
fi
results="$out/results.md"

# The raw folder of a part of the run, emptied (or, taken up again, rid of
# its checks and logs), and its settings.
prepare() {
  local raw=$1 kind=$2 factors=$3
  mkdir -p "$raw"
  if [ "$resume" = 1 ]; then
    rm -f "$raw"/check*.txt "$raw"/*.log
  else
    rm -f "$raw"/*
  fi
  {
    printf 'mode=%s\ndimensions=%s\ninstances=%s\nfunctions=%s\n' "$kind" "$dimensions" "$instances" "$(seq -s, 1 24)"
    if [ "$kind" = small ]; then
      printf 'budget_factors=%s\ntpe_limits=%s\n' "$factors" "${NOISELESS_TPE_LIMITS:-500,2000}"
    else
      printf 'budget_factor=%d\n' "$factors"
    fi
    if [ -n "${NOISELESS_METHODS:-}" ]; then
      printf 'methods=%s\n' "$NOISELESS_METHODS"
    fi
  } > "$raw/settings.txt"
}

echo "== Build (Release, with NLopt for tarvomin's finishes)"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVOMEX_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(( JOBS < 4 ? JOBS : 4 ))" --target noiseless_suite noiseless_suite_mex tarvomex_octave_mex
if ! grep -q "^TARVOMEX_HAVE_NLOPT:INTERNAL=ON" "$build/CMakeCache.txt"; then
  echo "The build in $build has no NLopt: tarvomin's 'bobyqa' and 'sbplx' need libnlopt-dev" >&2
  exit 1
fi
library="$build/bbob/libnoiseless_suite.so"
octave=(octave-cli --no-gui --norc --quiet --no-history --eval)
octave_path="addpath('$build/octave'); addpath('$build/bbob'); addpath('$here');"

# Octave's and Python's costs at the same points, bit for bit, or the part
# stops before its runs.
check() {
  local raw=$1
  echo "== The same functions in Octave and Python"
  "$python" "$here/peers.py" points "$library" "$raw/settings.txt" "$raw/check-points.txt"
  "${octave[@]}" "$octave_path noiseless_check('$raw/check-points.txt', '$raw/check-octave.txt')"
  if ! "$python" "$here/peers.py" compare "$library" "$raw/check-points.txt" "$raw/check-octave.txt" \
      > "$raw/check.txt"; then
    echo "The benchmark stops here: Octave's and Python's methods would not minimise the same functions." >&2
    exit 1
  fi
  echo "identical costs at $(sed -n 's/^points=//p' "$raw/check.txt") points"
}

# The plan of the part's runs dealt to the workers, the workers run side
# by side, and the machine's description beside the runs.
run_plan() {
  local raw=$1
  echo "== Runs"
  local workers="${NOISELESS_WORKERS:-$JOBS}"
  [ "$workers" -lt 2 ] && workers=2
  local done_folder=()
  [ "$resume" = 1 ] && done_folder=("$raw")
  local python_workers octave_workers
  read -r python_workers octave_workers < <("$python" "$here/peers.py" plan "$raw/settings.txt" "$workers" \
    "$raw/tasks.txt" "${done_folder[@]}")
  echo "$(wc -l < "$raw/tasks.txt") runs: $python_workers Python and $octave_workers Octave processes"
  local runs_started stamp
  runs_started=$(date +%s)
  stamp="$runs_started"
  local pids=() w pid
  for w in $(seq 1 "$python_workers"); do
    "$python" "$here/peers.py" run "$library" "$raw/tasks.txt" "$w" "$raw/runs-python-$stamp-$w.txt" \
      > "$raw/python-$w.log" 2>&1 &
    pids+=($!)
  done
  for w in $(seq 1 "$octave_workers"); do
    "${octave[@]}" "$octave_path noiseless_worker('$raw/tasks.txt', $w, '$raw/runs-octave-$stamp-$w.txt')" \
      > "$raw/octave-$w.log" 2>&1 &
    pids+=($!)
  done
  local failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if [ "$failed" -ne 0 ]; then
    echo "A worker failed; see $raw/*.log" >&2
    tail -n 5 "$raw"/*.log >&2
    exit 1
  fi
  local run_seconds=$(( $(date +%s) - runs_started ))
  [ "$resume" = 1 ] && [ -f "$raw/run-seconds.txt" ] && run_seconds=$(( run_seconds + $(cat "$raw/run-seconds.txt") ))
  echo "$run_seconds" > "$raw/run-seconds.txt"
  echo "runs: $((run_seconds / 60)) min $((run_seconds % 60)) s"
  {
    echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//' || echo unknown)"
    echo "cores=$(nproc)"
    echo "workers=$workers"
    echo "run_seconds=$run_seconds"
    echo "resumed=$resume"
    echo "arguments=${arguments:+ $arguments}"
  } > "$raw/machine.txt"
}

# Every run of the plan, the ones a resumed run had made before included.
all_written() {
  local raw=$1
  "$python" "$here/peers.py" plan "$raw/settings.txt" 2 "$raw/all-tasks.txt" > /dev/null
  local planned done_runs
  planned=$(wc -l < "$raw/all-tasks.txt")
  done_runs=$(cat "$raw"/runs-*.txt | wc -l)
  if [ "$done_runs" -ne "$planned" ]; then
    echo "Only $done_runs of $planned runs were written" >&2
    exit 1
  fi
}

arguments="$*"
if [ "$mode" != small ]; then
  raw="$out/results-raw"
  [ "$mode" = quick ] && raw="$out/raw"
  budget_factor=10000
  [ "$mode" = quick ] && budget_factor=1000
  prepare "$raw" full "$budget_factor"
  check "$raw"
  run_plan "$raw"
  # The full run also puts its summary into bench/results.md.
  summary=()
  [ "$mode" = full ] && [ -z "${NOISELESS_OUT:-}" ] && summary=("$ROOT/bench/results.md")
  "$python" "$here/analyse.py" "$raw/settings.txt" "$raw" "$results" "$out/ecdf" "${summary[@]}"
  # docs/choosing-settings.md shows the full run's plots too.
  if [ ${#summary[@]} -gt 0 ]; then
    for name in dimensions groups; do
      cp "$out/ecdf-$name.png" "$ROOT/docs/images/noiseless-ecdf-$name.png"
    done
  fi
  all_written "$raw"
fi
if [ "$mode" != full ]; then
  # The small budgets; the quick run proves their steps and peers at the
  # smallest alone.
  raw="$out/results-raw-small"
  factors="${NOISELESS_SMALL_BUDGETS:-10,20,50,100}"
  if [ "$mode" = quick ]; then
    raw="$out/raw-small"
    factors=10
  fi
  prepare "$raw" small "$factors"
  check "$raw"
  run_plan "$raw"
  "$python" "$here/analyse_small.py" "$raw/settings.txt" "$raw" "$results" "$out/ecdf-small.png"
  all_written "$raw"
fi
echo "Wrote $results and $out/ecdf-*.png in $(( $(date +%s) - started )) s"
