#!/usr/bin/env bash
# Writes docs/selectfile.png, docs/processing.png and docs/filestats.png: the
# selection window at start, and the processing and statistics windows after a
# run over a log with every option ticked. Builds nothing.
#
#   tools/screenshots.sh BUILD/src/app/velk [LOG]
#
# LOG defaults to examples/example.txt. Runs under a virtual X server when
# xvfb-run is installed (apt-get install xvfb), else on Qt's offscreen platform.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
velk=${1:?usage: tools/screenshots.sh path/to/velk [log]}
log=${2:-$root/examples/example.txt}

if [ ! -x "$velk" ]; then
  echo "screenshots.sh: not an executable: $velk" >&2
  exit 2
fi
if [ ! -f "$log" ]; then
  echo "screenshots.sh: no such log: $log" >&2
  exit 2
fi
velk=$(cd "$(dirname "$velk")" && pwd)/$(basename "$velk")
log=$(cd "$(dirname "$log")" && pwd)/$(basename "$log")

mkdir -p "$root/docs"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
    "$velk" --screenshot "$root/docs" "$log"
else
  QT_QPA_PLATFORM=offscreen "$velk" --screenshot "$root/docs" "$log"
fi
ls -l "$root/docs/selectfile.png" "$root/docs/processing.png" "$root/docs/filestats.png"
