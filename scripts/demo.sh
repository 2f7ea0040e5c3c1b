#!/usr/bin/env bash
# The main job: build tarvomex and tarvomin for GNU Octave and run the demo.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bash "$ROOT/scripts/install_deps.sh" "${BUILD_PACKAGES[@]}" "${OCTAVE_PACKAGES[@]}"
require_octave

build="$ROOT/build/release"
cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DTARVOMEX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target tarvomex_octave_mex -j "$JOBS"

cd "$ROOT/examples"
octave-cli --no-gui --norc --quiet --no-history --eval "addpath('$build/octave'); tarvomex_demo"
