#!/usr/bin/env bash
# Builds VELK and starts it on the bundled example folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --parallel 2
if [ -x "$root/build/velk" ]; then
  cd "$root/examples" && exec "$root/build/velk" "$@"
else
  exec "$root/build/velk-batch" "$root/examples/example.txt" "$@"
fi
