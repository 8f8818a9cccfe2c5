#!/usr/bin/env bash
# Runs a window test on a 1366x768 X screen (Xvfb) under a real window manager
# (openbox), where windows get frames and title bars and a window manager places
# them, which the offscreen platform does not do. Exits 77, which ctest counts as
# skipped, when Xvfb, openbox or xprop is not installed (tools/install-deps.sh).
#   tools/placement-check.sh build/tests/gui/velk_windows_on_screen_tests [test options]
set -euo pipefail
program=$1
shift
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Waits up to 20 s for a condition, checking it ten times a second.
wait_for() {
  for _ in $(seq 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $*" >&2
  return 1
}
window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# Starts Xvfb, which picks a display number nobody uses and tells it, and openbox on
# it; false, with both stopped, when either does not come up.
start_screen() {
  local display_file log
  display_file=$(mktemp)
  Xvfb -displayfd 1 -screen 0 1366x768x24 -nolisten tcp >"$display_file" 2>/dev/null &
  pids+=($!)
  if ! wait_for test -s "$display_file"; then
    rm -f "$display_file"
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$display_file")"
  rm -f "$display_file"
  wait_for xprop -root || return 1
  log=$(mktemp)
  openbox --sm-disable >"$log" 2>&1 &
  pids+=($!)
  if ! wait_for window_manager_running; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# A screen that failed to come up (another X server starting at the same moment)
# is tried again, up to three times.
started=false
for attempt in 1 2 3; do
  if start_screen; then
    started=true
    break
  fi
  echo "the X screen did not come up (attempt $attempt)" >&2
  cleanup
  pids=()
done
$started || exit 1

# The X keyboard library hands strndup counted strings without a terminating zero,
# which the address sanitizer's strict string checks take for an overrun.
# Its D-Bus connection keeps a buffer to the end (tools/lsan-x11.supp).
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strndup=0"
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/lsan-x11.supp"
fi
QT_QPA_PLATFORM=xcb "$program" "$@"
