#!/usr/bin/env bash
# Builds a gateway fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a fixed time from its committed
# seed corpus. Usage:
#   run_fuzz.sh [--target gateway|tarvomin|run_state] BUILD_DIR SECONDS [libFuzzer options...]
# gateway (the default) fuzzes tarvomex's entry from corpus/, tarvomin its
# private MEX from tarvomin_corpus/, run_state the engine's reader of saved
# runs from run_state_corpus/. New inputs go to BUILD_DIR/corpus,
# crashing inputs to BUILD_DIR/artifacts.
# Replay one input:  BUILD_DIR/TARGET_fuzz FILE
# Without clang++ the run is skipped (exit 77), except in CI (CI set), where
# it fails: install the Debian packages clang and libclang-rt-14-dev.
# FUZZ_CXXFLAGS adds compiler flags (e.g. -D switches of the target).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
usage="usage: run_fuzz.sh [--target gateway|tarvomin|run_state] BUILD_DIR SECONDS [libFuzzer options...]"
target=gateway
if [ "${1:-}" = "--target" ]; then
  target="${2:?$usage}"
  shift 2
fi
build="${1:?$usage}"
seconds="${2:?$usage}"
shift 2

# Each entry defines mexFunction, so a fuzzer links one: its own sources and
# every source named after neither entry.
# run_state fuzzes the engine's reader of saved runs alone.
case "$target" in
gateway) other=tarvomin; seeds="$here/corpus" ;;
tarvomin) other=tarvomex; seeds="$here/tarvomin_corpus" ;;
run_state) other=""; seeds="$here/run_state_corpus" ;;
*) echo "unknown target $target: $usage" >&2; exit 2 ;;
esac

compiler=""
for candidate in clang++ clang++-14; do
  if command -v "$candidate" >/dev/null 2>&1; then compiler="$candidate"; break; fi
done
if [ -z "$compiler" ]; then
  echo "clang++ not found: install the Debian packages clang and libclang-rt-14-dev" >&2
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi

# tarvomin's local form has NLopt, as the builds have, when it is found; in
# CI it must be (install the Debian package libnlopt-dev).
nlopt_flags=()
if [ "$target" = tarvomin ]; then
  if pkg-config --exists nlopt 2>/dev/null; then
    read -r -a nlopt_flags <<<"-DTARVOMEX_HAVE_NLOPT $(pkg-config --cflags --libs nlopt)"
  elif [ -n "${CI:-}" ]; then
    echo "NLopt not found by pkg-config: install the Debian package libnlopt-dev" >&2
    exit 1
  else
    echo "NLopt not found by pkg-config: the local form is fuzzed without it" >&2
  fi
fi

mkdir -p "$build/corpus" "$build/artifacts"
gateway_sources=()
if [ -n "$other" ]; then
  for source in "$root"/gateway/*.cpp; do
    case "$(basename "$source")" in "$other"_*) continue ;; esac
    gateway_sources+=("$source")
  done
  gateway_sources+=("$root/gateway/standin/standin_host.cpp")
fi
# tarvomin's MEX holds the CMA-ES of cmaes/ and the surrogate of surrogate/
# too, with Eigen's headers as every build takes them.
cmaes_sources=()
cmaes_flags=()
if [ "$target" = tarvomin ]; then
  cmaes_sources=("$root"/cmaes/*.cpp "$root"/surrogate/*.cpp)
  eigen="$(pkg-config --cflags-only-I eigen3 2>/dev/null || true)"
  [ -n "$eigen" ] || eigen="-I/usr/include/eigen3"
  cmaes_flags=(-I"$root/cmaes" -I"$root/surrogate" $eigen -DEIGEN_DONT_VECTORIZE -DEIGEN_DONT_PARALLELIZE)
fi
# The gateway and the engine exactly as shipped, against the stand-in host;
# no fused multiply-add, as in every other build.
if ! "$compiler" -std=c++17 -g -O1 -ffp-contract=off -fno-fast-math \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    ${FUZZ_CXXFLAGS:-} \
    -I"$root/engine" -I"$root/gateway" -I"$root/gateway/standin" ${cmaes_flags[@]+"${cmaes_flags[@]}"} \
    "$root"/engine/*.cpp ${cmaes_sources[@]+"${cmaes_sources[@]}"} ${gateway_sources[@]+"${gateway_sources[@]}"} \
    "$here/${target}_fuzz.cpp" ${nlopt_flags[@]+"${nlopt_flags[@]}"} -o "$build/${target}_fuzz"; then
  echo "building the fuzzer failed; its sanitizer runtime comes with the Debian package libclang-rt-14-dev" >&2
  exit 1
fi

# Leaks are checked after every input; a search that outgrows the cost
# function's call budget ends with an error, so 10 s per input is far more
# than enough.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
# libFuzzer's own failure status is 77, which ctest would take for a skip.
exec "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$@" \
  "$build/corpus" "$seeds"
