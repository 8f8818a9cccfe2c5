#!/usr/bin/env bash
# Builds VELK with its tests and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --parallel 2
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel 2 --timeout 600
# The browser edition: its module, then the Node tests that compare it with velk-batch.
bash "$root/tools/web.sh" build
bash "$root/tools/web.sh" test
