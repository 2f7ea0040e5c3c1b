# Shared by the demo and test commands: the project root and the packages
# that building and testing need.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev)
OCTAVE_PACKAGES=(octave liboctave-dev)
JOBS="$(nproc 2>/dev/null || echo 2)"

# Octave must be there after the install step; it is never skipped silently.
require_octave() {
  if ! command -v octave-cli >/dev/null 2>&1 || ! command -v mkoctfile >/dev/null 2>&1; then
    echo "GNU Octave (octave-cli, mkoctfile) is missing: install the Debian packages ${OCTAVE_PACKAGES[*]}" >&2
    exit 1
  fi
}
TEST_PACKAGES=(gnuplot-nox fonts-freefont-otf octave-parallel clang libclang-rt-14-dev valgrind
               pkg-config libnlopt-dev)

# Configures and builds one build type into build/<name>.
build_tree() {
  local name="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/build/$name" "$@" >/dev/null
  cmake --build "$ROOT/build/$name" -j "$JOBS"
}
