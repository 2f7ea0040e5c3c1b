# Shared by the demo and test commands: the project root and the packages
# that building and testing need.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# NLopt runs tarvomin's default scheme (a build without it must be asked
# for); our CMA-ES (cmaes/) takes its eigendecomposition from the Eigen headers.
BUILD_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev pkg-config libnlopt-dev libeigen3-dev)
OCTAVE_PACKAGES=(octave liboctave-dev)
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"   # JOBS=4 on a shared machine

# Octave must be there after the install step; it is never skipped silently.
require_octave() {
  if ! command -v octave-cli >/dev/null 2>&1 || ! command -v mkoctfile >/dev/null 2>&1; then
    echo "GNU Octave (octave-cli, mkoctfile) is missing: install the Debian packages ${OCTAVE_PACKAGES[*]}" >&2
    exit 1
  fi
}
# The examples' pictures are compared byte for byte with the committed ones,
# so the fonts that gnuplot draws them with are installed too. The cluster
# example runs under a one-node Slurm of its own (tests/slurm).
TEST_PACKAGES=(gnuplot-nox fonts-freefont-otf fonts-dejavu-core octave-parallel clang libclang-rt-14-dev valgrind
               pkg-config libnlopt-dev munge slurmctld slurmd slurm-client)
# The peers of the noiseless-suite benchmark (bench/bbob/run.sh, its quick
# run in the test command) and its plots: Debian's Python packages.
NOISELESS_PACKAGES=(python3-scipy python3-cmaes python3-nlopt python3-optuna python3-matplotlib)
# The Windows and ARM builds of scripts/cross_check.sh: cross compilers,
# wine and qemu-user, and GoogleTest's sources to build for those targets.
CROSS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  g++-aarch64-linux-gnu qemu-user googletest)

# Configures and builds one build type into build/<name>.
build_tree() {
  local name="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/build/$name" "$@" >/dev/null
  cmake --build "$ROOT/build/$name" -j "$JOBS"
}
