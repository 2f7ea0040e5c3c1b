#!/usr/bin/env bash
# Builds the GNU Octave package tarvomex-<version>.tar.gz in Octave's package
# layout: DESCRIPTION, INDEX, COPYING; src/ with the engine, gateway and
# CMA-ES (cmaes/) sources and the Makefile that builds the MEX with
# mkoctfile; inst/ with the help file and the examples; doc/ with the
# documentation. Install it in Octave with
#   pkg install tarvomex-<version>.tar.gz  and  pkg load tarvomex.
#
# Usage: package.sh [OUTPUT_FOLDER]      (default: build/ of the project)
# Prints the path of the package. Needs only bash, sed, tar and gzip; the
# same sources give the same file, byte for byte.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$ROOT/build}"
packaging="$ROOT/packaging/octave"

version="$(sed -n 's/^project(tarvomex VERSION \([0-9][0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
if [ -z "$version" ]; then
  echo "No version in the project() line of $ROOT/CMakeLists.txt" >&2
  exit 1
fi
# The date of the latest commit keeps the package reproducible.
date="$(git -C "$ROOT" log -1 --format=%cs 2>/dev/null || true)"
[ -n "$date" ] || date="$(date -u +%Y-%m-%d)"

name="tarvomex-$version"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
package="$stage/$name"
mkdir -p "$package/src/engine" "$package/src/gateway" "$package/src/cmaes" "$package/src/surrogate" "$package/inst" \
  "$package/doc"

sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$packaging/DESCRIPTION.in" >"$package/DESCRIPTION"
cp "$packaging/INDEX" "$packaging/COPYING" "$package/"

# The MEX is built from the same sources as every other build; the stand-in
# host of the unit tests (gateway/standin/) stays out.
cp "$packaging/Makefile" "$package/src/Makefile"
cp "$ROOT"/engine/*.cpp "$ROOT"/engine/*.h "$package/src/engine/"
cp "$ROOT"/gateway/*.cpp "$ROOT"/gateway/*.h "$package/src/gateway/"
cp "$ROOT"/cmaes/*.cpp "$ROOT"/cmaes/*.h "$package/src/cmaes/"
cp "$ROOT"/surrogate/*.cpp "$ROOT"/surrogate/*.h "$package/src/surrogate/"

# The help file lands beside the package's functions; the examples go into
# a subfolder, which pkg load does not put on the path, so their objective1
# files never shadow the user's.
cp "$ROOT/gateway/tarvomex.m" "$ROOT/gateway/tarvomin.m" "$ROOT/gateway/tarvominplotbestf.m" "$package/inst/"
mkdir -p "$package/inst/private"
cp "$ROOT"/gateway/private/*.m "$package/inst/private/"
(
  cd "$ROOT/examples"
  for file in README.md *.m */*.m */*.sh; do
    [ -e "$file" ] || continue
    mkdir -p "$package/inst/examples/$(dirname "$file")"
    cp -p "$file" "$package/inst/examples/$file"
  done
)

cp "$ROOT/README.md" "$package/doc/"
(
  cd "$ROOT/docs"
  for file in *.md images/*.png; do
    [ -e "$file" ] || continue
    mkdir -p "$package/doc/$(dirname "$file")"
    cp -p "$file" "$package/doc/$file"
  done
)

mkdir -p "$out"
tarball="$(cd "$out" && pwd)/$name.tar.gz"
tar --sort=name --mtime="$date 00:00:00Z" --owner=0 --group=0 --numeric-owner \
    --mode='u+rwX,go+rX,go-w' -C "$stage" -cf - "$name" | gzip -n -9 >"$tarball.partial"
mv "$tarball.partial" "$tarball"
echo "$tarball"
