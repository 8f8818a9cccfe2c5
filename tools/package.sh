#!/usr/bin/env bash
# Builds VELK for release and makes the Debian package in build-package/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-package"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DVELK_BUILD_TESTS=OFF -DVELK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel 2
# A package left over from an older version would otherwise be picked up below.
rm -f "$build"/velk_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/velk_*.deb)
if [ ! -f "${debs[0]}" ]; then
  echo "package.sh: cpack made no velk_*.deb in $build" >&2
  exit 1
fi
echo "${debs[0]}"
