#!/usr/bin/env bash
# Builds GSL for WebAssembly from Debian's source package, for the browser edition:
#   bash tools/gsl-wasm.sh BUILD_DIR
# leaves BUILD_DIR/gsl/include/gsl/*.h, BUILD_DIR/gsl/lib/libgsl.a and libgslcblas.a.
# Does nothing when they are there already.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: bash tools/gsl-wasm.sh BUILD_DIR" >&2
  exit 2
fi
mkdir -p "$1"
build_dir=$(cd "$1" && pwd)
prefix="$build_dir/gsl"
if [ -f "$prefix/lib/libgsl.a" ] && [ -f "$prefix/lib/libgslcblas.a" ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# emscripten's tools need Debian's acorn, which the machine's own node may not find;
# Node's fetch would make the configure test programs look for their .wasm by URL.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch

# apt-get source needs a deb-src entry; the main sources' stanzas, as deb-src, in a
# file of their own, so that the system's list stays as it was.
has_deb_src() {
  grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! has_deb_src; then
  sed 's/^Types: *deb *$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/velk-deb-src.sources >/dev/null
fi
if ! ls "$build_dir"/gsl-src/gsl_*.dsc >/dev/null 2>&1; then
  $SUDO apt-get update -qq
  mkdir -p "$build_dir/gsl-src"
  (cd "$build_dir/gsl-src" && apt-get source --download-only gsl)
fi

cd "$build_dir/gsl-src"
tarball=$(ls gsl_*.orig.tar.* | head -n 1)
rm -rf tree
mkdir tree
tar -xf "$tarball" -C tree --strip-components=1
cd tree
emconfigure ./configure --disable-shared --prefix="$prefix" >configure.log
# Debian's tarball has no manual sources, so doc/ is left out.
subdirs=$(sed -n 's/^SUBDIRS *= *//p' Makefile | sed 's/\bdoc\b//')
emmake make -j2 SUBDIRS="$subdirs" >make.log
mkdir -p "$prefix/lib" "$prefix/include"
cp .libs/libgsl.a cblas/.libs/libgslcblas.a "$prefix/lib/"
rm -rf "$prefix/include/gsl"
cp -rL gsl "$prefix/include/gsl"
echo "GSL for WebAssembly: $prefix"
