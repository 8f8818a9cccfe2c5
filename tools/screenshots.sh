#!/usr/bin/env bash
# Writes the documentation's window pictures into docs/: the selection window at start,
# the processing and statistics windows after a run over a log with every option ticked,
# the review window after a Next Event, the plot tabs (flux and time of flight from a generated
# log with status records, scalers and channel offsets), the Runs window over six generated
# logs, and the capture window recording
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
# A log as some real boards write them, for the data-quality window: no gate line, a
# GPS without a fix for a while, 1PPS glitches, spliced keys, a missed 1PPS.
quirky=$(mktemp --suffix=.txt)
studies=$(mktemp --suffix=.txt)
runs=$(mktemp -d)
trap 'rm -rf "$quirky" "$studies" "$runs"' EXIT
"$(dirname "$shooter")/velk-loggen" --events 3000 --seed 11 --no-gate-line \
  --quirks=firmware,gps-unlocked,pps-glitch,splice,missed-pps,date-rollover -o "$quirky"
# Five-minute status records over a pressure wave and a daily temperature wave, and paddles
# 50 cm apart with the cable offsets of a real board.
"$(dirname "$shooter")/velk-loggen" --events 60000 --rate 0.5 --seed 4 --status-minutes 5 \
  --pressure-wave 1013,8 --pressure-coefficient -0.002 --temperature-wave 18,5 \
  --singles 21,20,23,22 --channel-offsets 0,-7.9,-8.3,0 --spacing 50 --time-jitter 1.5 \
  -o "$studies"
# Six days of one board, for the Runs window.
for day in 1 2 3 4 5 6; do
  "$(dirname "$shooter")/velk-loggen" --events 4000 --seed "$((20 + day))" -o "$runs/day$day.txt"
done
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb \
    "$shooter" "$log" "$root/docs" --quality-log "$quirky" --studies-log "$studies" \
    --runs-dir "$runs"
else
  QT_QPA_PLATFORM=offscreen "$shooter" "$log" "$root/docs" --quality-log "$quirky" \
    --studies-log "$studies" --runs-dir "$runs"
fi
ls -l "$root"/docs/*.png
