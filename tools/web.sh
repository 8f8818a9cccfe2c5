#!/usr/bin/env bash
# The browser edition: bash tools/web.sh build | serve [PORT] | test | bench [LINES]
#   build  installs what it needs, builds GSL for WebAssembly (once) and the module
#          into build-web/ (velk.mjs, velk-core.cjs, velk-core.wasm), then the page
#          when web/build-page.sh is there
#   serve  serves build-web/ on 127.0.0.1 (default port 8080)
#   test   runs the tests in tests/web/ (node --test)
#   bench  times the page's pass in headless Chromium against native velk-batch
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-web"

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if [ ${#missing[@]} -gt 0 ]; then
    local SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  fi
}

build() {
  install_missing emscripten chromium cmake ninja-build dpkg-dev
  # emscripten's tools need Debian's acorn, which the machine's own node may not
  # find; with Node's fetch, the test programs of GSL's configure would look for
  # their .wasm by URL. The tests keep Node as it is.
  export NODE_PATH=/usr/share/nodejs
  export NODE_OPTIONS=--no-experimental-fetch
  bash "$root/tools/gsl-wasm.sh" "$out"
  emcmake cmake -S "$root" -B "$out/cmake" -G Ninja -DVELK_WEB=ON -DCMAKE_BUILD_TYPE=Release \
    -DVELK_GSL_WASM="$out/gsl" >/dev/null
  cmake --build "$out/cmake" --parallel 2
  cp "$out/cmake/velk-core.cjs" "$out/cmake/velk-core.wasm" "$out/cmake/velk.mjs" "$out/"
  if [ -f "$root/web/build-page.sh" ]; then
    (cd "$root" && bash web/build-page.sh build-web)
  fi
  echo "The browser edition is in $out"
}

serve() {
  local port="${1:-8080}"
  echo "Serving $out at http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
}

run_tests() {
  cd "$root"
  # The page's tests drive Chromium through puppeteer-core, pinned by the lockfile.
  [ -d tests/web/node_modules/puppeteer-core ] || npm ci --prefix tests/web --no-audit --no-fund
  node --test tests/web/
}

# The page's pass against native velk-batch on a generated log of a million lines.
bench() {
  cd "$root"
  [ -d tests/web/node_modules/puppeteer-core ] || npm ci --prefix tests/web --no-audit --no-fund
  node tools/web-bench.mjs "$@"
}

case "${1:-}" in
  build) build ;;
  serve) shift; serve "$@" ;;
  test) run_tests ;;
  bench) shift; bench "$@" ;;
  *)
    echo "usage: bash tools/web.sh build | serve [PORT] | test | bench [LINES]" >&2
    exit 2
    ;;
esac
