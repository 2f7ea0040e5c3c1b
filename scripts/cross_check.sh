#!/usr/bin/env bash
# The same bits on other platforms: Release builds for Windows x86-64
# (mingw-w64, run under wine) and Linux aarch64 (run under qemu-user) into
# build/cross-windows and build/cross-aarch64. Each runs engine_fingerprint,
# cmaes_fingerprint and surrogate_fingerprint and compares their output with
# bench/engine_fingerprint.txt, bench/cmaes_fingerprint.txt and
# bench/surrogate_fingerprint.txt, the references of the native build, and
# runs the engine, CMA-ES, surrogate, gateway and robustness unit tests;
# the Windows build also reads the string table back from its DLL. Each also
# saves seeded runs at cycle boundaries (run_state_check): the bytes must
# equal a native build's (build/cross-native), which resumes them to the
# results of the runs never stopped.
#
# A missing cross compiler or emulator fails the run in CI (CI set) and is
# skipped with a notice elsewhere. FINGERPRINT_REFERENCE=FILE compares the
# engine's fingerprint with another file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

engine_reference="${FINGERPRINT_REFERENCE:-$ROOT/bench/engine_fingerprint.txt}"
cmaes_reference="$ROOT/bench/cmaes_fingerprint.txt"
surrogate_reference="$ROOT/bench/surrogate_fingerprint.txt"
failures=()
skipped=()

# Names the first of the given programs that is missing, if any.
first_missing() {
  local program
  for program in "$@"; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$program"
      return
    fi
  done
}

# True when the platform's tools are all there; otherwise fails in CI and
# records a skip elsewhere.
have_tools() {
  local platform="$1"; shift
  local missing
  missing="$(first_missing "$@")"
  [ -z "$missing" ] && return 0
  if [ -n "${CI:-}" ]; then
    echo "FAILED: $platform: $missing is missing after the install step (packages: ${CROSS_PACKAGES[*]})" >&2
    exit 1
  fi
  echo "SKIPPED: $platform: $missing is missing (install the Debian packages ${CROSS_PACKAGES[*]})" >&2
  skipped+=("$platform")
  return 1
}

# Without NLopt and pagmo2: Debian has them for the building machine only,
# and the cross builds check the engine's bits and the gateway, which do not
# depend on them.
cross_build() {
  local name="$1" toolchain="$2"
  build_tree "$name" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTARVOMEX_BUILD_OCTAVE=OFF -DTARVOMEX_WITH_NLOPT=OFF \
    -DTARVOMEX_WITH_PAGMO=OFF
}

# Runs a fingerprint program (the command given, named PROGRAM) and compares
# its output, Windows line ends stripped, with the reference file.
#   check_fingerprint PLATFORM NAME PROGRAM REFERENCE COMMAND...
check_fingerprint() {
  local platform="$1" name="$2" program="$3" reference="$4"; shift 4
  local output="$ROOT/build/$name/$program.out"
  local status=0
  "$@" >"$output.raw" 2>"$output.err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $platform: $program exited with status $status" \
      "after $(wc -l <"$output.raw") lines; its errors:" >&2
    tail -n 20 "$output.err" >&2
    failures+=("$platform $program")
    return
  fi
  sed 's/\r$//' "$output.raw" >"$output"
  if cmp -s "$reference" "$output"; then
    echo "$platform: $program identical to $(basename "$reference") ($(wc -l <"$output") lines)"
    return
  fi
  echo "FAILED: $platform: $program differs from $reference (full output: $output)." >&2
  echo "Differing lines (line numbers of the reference, < reference, > $platform; cut at 200 characters):" >&2
  diff "$reference" "$output" | cut -c1-200 | head -n 40 >&2 || true
  failures+=("$platform $program")
}

# The fingerprints of one build, under the command prefix given (the
# emulator) with the programs' file suffix.
#   check_fingerprints PLATFORM NAME SUFFIX PREFIX...
check_fingerprints() {
  local platform="$1" name="$2" suffix="$3"; shift 3
  check_fingerprint "$platform" "$name" engine_fingerprint "$engine_reference" \
    "$@" "$ROOT/build/$name/bench/engine_fingerprint$suffix"
  check_fingerprint "$platform" "$name" cmaes_fingerprint "$cmaes_reference" \
    "$@" "$ROOT/build/$name/bench/cmaes_fingerprint$suffix"
  check_fingerprint "$platform" "$name" surrogate_fingerprint "$surrogate_reference" \
    "$@" "$ROOT/build/$name/bench/surrogate_fingerprint$suffix"
}

# Saves the seeded runs of run_state_check at their chosen cycle boundaries
# with the command given (the build's run_state_check under its emulator),
# into build/NAME/run_states; the bytes must equal the native build's, and
# the native build resumes them (after the cross builds, below).
state_folders=()
write_states() {
  local platform="$1" name="$2"; shift 2
  local folder="$ROOT/build/$name/run_states"
  rm -rf "$folder"
  mkdir -p "$folder"
  if ! "$@" write "$(native_path "$folder")" >"$folder.out" 2>&1; then
    echo "FAILED: $platform: run_state_check could not save its runs:" >&2
    tail -n 20 "$folder.out" >&2
    failures+=("$platform run states")
    return
  fi
  state_folders+=("$platform:$folder")
}

# A folder as the program sees it: wine wants a Windows path.
native_path() {
  if [ "${NATIVE_PATHS:-}" = wine ]; then winepath -w "$1"; else echo "$1"; fi
}

# The native build saves the same runs, compares its bytes with each cross
# build's and resumes theirs.
check_states() {
  [ ${#state_folders[@]} -gt 0 ] || return 0
  echo "-- Runs saved on the cross builds, resumed on Linux x86-64"
  cmake -S "$ROOT" -B "$ROOT/build/cross-native" -DCMAKE_BUILD_TYPE=Release \
    -DTARVOMEX_BUILD_OCTAVE=OFF -DTARVOMEX_WITH_NLOPT=OFF -DTARVOMEX_WITH_PAGMO=OFF \
    -DTARVOMEX_BUILD_TESTS=OFF >/dev/null
  cmake --build "$ROOT/build/cross-native" -j "$JOBS" --target run_state_check
  local program="$ROOT/build/cross-native/bench/run_state_check"
  local native="$ROOT/build/cross-native/run_states"
  rm -rf "$native"
  mkdir -p "$native"
  "$program" write "$native" >"$native.out"
  local entry platform folder
  for entry in "${state_folders[@]}"; do
    platform="${entry%%:*}"
    folder="${entry#*:}"
    if diff -r "$native" "$folder" >/dev/null; then
      echo "$platform: saved runs identical to the native build's ($(ls "$folder" | wc -l) files)"
    else
      echo "FAILED: $platform: saved runs differ from the native build's:" >&2
      diff -rq "$native" "$folder" | head -n 20 >&2 || true
      failures+=("$platform run states differ")
    fi
    if "$program" resume "$folder" >"$folder.resumed"; then
      echo "$platform: every saved run resumed natively as the run never stopped" \
        "($(grep -c '^ok' "$folder.resumed") runs)"
    else
      echo "FAILED: $platform: runs saved there do not resume natively as they ran:" >&2
      grep -v '^ok' "$folder.resumed" | head -n 20 >&2
      failures+=("$platform run states resumed")
    fi
  done
}

# A program that wine or qemu fails to start (seen about once in twenty runs
# under wine, with no output at all) gets two more tries; a test that really
# fails does so every time, and its output is shown.
check_unit_tests() {
  local platform="$1" name="$2"
  if ! ctest --test-dir "$ROOT/build/$name" --output-on-failure --no-tests=error \
      --timeout 300 --repeat until-pass:3 -j "$JOBS"; then
    failures+=("$platform tests")
  fi
}

if have_tools "Windows x86-64" x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
    wine wineserver; then
  echo "-- Windows x86-64 (mingw-w64, wine)"
  cross_build cross-windows mingw-w64-x86_64
  # A throwaway wine prefix of our own (the server's socket folder goes to
  # TMPDIR, so that one is ours too), set up completely before it is used.
  wine_folder="$(mktemp -d "${TMPDIR:-/tmp}/tarvomex-wine.XXXXXX")"
  mkdir "$wine_folder/prefix" "$wine_folder/tmp"
  export WINEPREFIX="$wine_folder/prefix" TMPDIR="$wine_folder/tmp" WINEDEBUG=-all
  wine_log="$ROOT/build/cross-windows/wine.log"
  trap 'exec 9>&-; wineserver -k 2>/dev/null || true; rm -rf "$wine_folder"' EXIT
  if ! wine wineboot --init >"$wine_log" 2>&1 || ! wineserver -w; then
    echo "FAILED: wine cannot set up a prefix; see $wine_log" >&2
    exit 1
  fi
  # One program stays alive for the whole check (cmd.exe reading a pipe that
  # only this script writes to): wine's own services start once, beside it,
  # instead of stopping and starting again between the tests, and they hold
  # its log open rather than ctest's output pipes.
  mkfifo "$wine_folder/hold"
  wine cmd.exe <"$wine_folder/hold" >>"$wine_log" 2>&1 &
  exec 9>"$wine_folder/hold"
  check_fingerprints "Windows x86-64" cross-windows .exe wine
  NATIVE_PATHS=wine write_states "Windows x86-64" cross-windows \
    wine "$ROOT/build/cross-windows/bench/run_state_check.exe"
  # The unit tests and the string-table check run under wine through ctest;
  # the check must not drop out of the build unnoticed.
  if ! ctest --test-dir "$ROOT/build/cross-windows" -N -R '^windows\.string_table$' |
      grep -q "Total Tests: 1"; then
    echo "FAILED: the Windows build has no string-table check (tests/windows)" >&2
    failures+=("Windows x86-64 string table")
  fi
  check_unit_tests "Windows x86-64" cross-windows
fi

if have_tools "Linux aarch64" aarch64-linux-gnu-g++ qemu-aarch64; then
  echo "-- Linux aarch64 (qemu-user)"
  cross_build cross-aarch64 aarch64-linux-gnu
  check_fingerprints "Linux aarch64" cross-aarch64 "" qemu-aarch64 -L /usr/aarch64-linux-gnu
  write_states "Linux aarch64" cross-aarch64 \
    qemu-aarch64 -L /usr/aarch64-linux-gnu "$ROOT/build/cross-aarch64/bench/run_state_check"
  check_unit_tests "Linux aarch64" cross-aarch64
fi

check_states

if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}" >&2
  exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
  printf 'SKIPPED (tools missing, see above): %s\n' "${skipped[@]}" >&2
fi
