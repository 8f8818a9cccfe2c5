#!/usr/bin/env bash
# Builds the whole test suite, widget tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs it. Any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_ASAN_BUILD:-$root/build-asan}"
jobs="${JOBS:-2}"
start=$(date +%s)

finish() {
    local status=$?
    local took=$(($(date +%s) - start))
    if [ "$status" -eq 0 ]; then
        echo "sanitize.sh: PASSED - every test clean under ASan/UBSan (${took} s)"
    else
        echo "sanitize.sh: FAILED (exit $status) after ${took} s - see the report above" >&2
    fi
}
trap finish EXIT

bash "$root/tools/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELK_SANITIZE=ON -DVELK_BUILD_GUI=ON -DVELK_BUILD_TESTS=ON -DVELK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"

# Leak checking stays on for every executable, the Qt widget tests included: under
# the offscreen platform Qt leaves nothing behind that would need a suppression.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# The sanitizers slow every test several times over; the timeout allows for it.
ctest --output-on-failure --parallel "$jobs" --timeout 1200
