#!/usr/bin/env bash
# Builds the Octave package with scripts/package.sh and has a fresh
# octave-cli install, load, use and remove it in a temporary prefix.
# Usage: run_package_test.sh OCTAVE_CLI VERSION MEX_DIR WORK_FOLDER
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
octave_cli="$1" version="$2" mex_dir="$3" work="$4"

rm -rf "$work"
mkdir -p "$work/home" "$work/prefix"
tarball="$(bash "$root/scripts/package.sh" "$work")"
echo "package: $tarball"

# A home of its own as well: the user's startup files and package lists
# stay out of it, and nothing is written into them.
HOME="$work/home" "$octave_cli" --no-gui --norc --quiet --no-history --eval \
  "addpath('$here'); test_tarvomex_package('$tarball', '$work/prefix', '$root', '$version', '$mex_dir')"
rm -rf "$work"
