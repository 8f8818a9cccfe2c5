#!/usr/bin/env bash
# Writes the documentation's window pictures into docs/: the selection window at start,
# the processing and statistics windows after a run over a log with every option ticked,
# the review window after a Next Event, the three plot tabs, and the capture window recording
# the log from a simulated board (this one takes two and a half minutes, so that its rate plot
# has whole minutes). Builds nothing.
#
#   tools/screenshots.sh BUILD/tools/velk-screenshots [LOG]
#
# LOG defaults to examples/example.txt. Runs under a virtual X server of 1366x768 when
# xvfb-run is installed (apt-get install xvfb), else on Qt's offscreen platform.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
shooter=${1:?usage: tools/screenshots.sh path/to/velk-screenshots [log]}
log=${2:-$root/examples/example.txt}

if [ ! -x "$shooter" ]; then
  echo "screenshots.sh: not an executable: $shooter" >&2
  exit 2
fi
if [ ! -f "$log" ]; then
  echo "screenshots.sh: no such log: $log" >&2
  exit 2
fi

mkdir -p "$root/docs"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb \
    "$shooter" "$log" "$root/docs"
else
  QT_QPA_PLATFORM=offscreen "$shooter" "$log" "$root/docs"
fi
ls -l "$root"/docs/*.png
