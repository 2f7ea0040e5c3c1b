#!/usr/bin/env bash
# Every test: unit tests, examples and Octave tests in a Debug and a Release
# build (the same seeded runs must give identical doubles in both), the
# noiseless-suite benchmark's quick run on the Release build, then the
# unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# everything once more in a Release build without NLopt, and last the
# Windows and ARM builds with the same fingerprint.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/install_deps.sh" "${BUILD_PACKAGES[@]}" "${OCTAVE_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${CROSS_PACKAGES[@]}" "${NOISELESS_PACKAGES[@]}"
require_octave

run_ctest() {
  ctest --test-dir "$ROOT/build/$1" --output-on-failure -j "$JOBS" "${@:2}"
}

for type in Debug Release; do
  name="$(echo "$type" | tr '[:upper:]' '[:lower:]')"
  echo "== $type build"
  # Tests and benchmarks asked for explicitly: the demo may have configured
  # the same tree without them.
  build_tree "$name" -DCMAKE_BUILD_TYPE="$type" -DTARVOMEX_BUILD_TESTS=ON -DTARVOMEX_BUILD_BENCHMARKS=ON
  # Octave tests must be there, not silently left out, and so must NLopt.
  if ! ctest --test-dir "$ROOT/build/$name" -N -L octave | grep -q "Total Tests: [1-9]"; then
    echo "No Octave tests were configured in the $type build" >&2
    exit 1
  fi
  if ! grep -q "^TARVOMEX_HAVE_NLOPT:INTERNAL=ON" "$ROOT/build/$name/CMakeCache.txt"; then
    echo "The $type build did not find NLopt (install the Debian package libnlopt-dev)" >&2
    exit 1
  fi
  run_ctest "$name"
done

# The noiseless-suite benchmark's quick run on the Release build, so that it
# cannot rot: a missing peer fails it, and so do Octave and Python giving
# different costs. It writes only into build/release/bbob-quick.
echo "== Noiseless-suite benchmark, quick run"
NOISELESS_BUILD="$ROOT/build/release" bash "$ROOT/bench/bbob/run.sh" --quick

echo "== Sanitizer build"
build_tree sanitize -DCMAKE_BUILD_TYPE=Debug -DTARVOMEX_SANITIZE=ON -DTARVOMEX_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest sanitize -LE octave

# Without NLopt everything builds and passes, tarvomin refuses the
# NLopt methods with tarvomin:hybridUnavailable and its default scheme with
# tarvomin:defaultUnavailable (its Octave tests check that).
echo "== Release build without NLopt"
build_tree no-nlopt -DCMAKE_BUILD_TYPE=Release -DTARVOMEX_WITH_NLOPT=OFF -DTARVOMEX_BUILD_BENCHMARKS=OFF
if ! grep -q "^TARVOMEX_HAVE_NLOPT:INTERNAL=OFF" "$ROOT/build/no-nlopt/CMakeCache.txt"; then
  echo "The build without NLopt has NLopt" >&2
  exit 1
fi
run_ctest no-nlopt

echo "== Windows and ARM builds"
bash "$ROOT/scripts/cross_check.sh"
