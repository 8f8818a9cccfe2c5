#!/usr/bin/env bash
# Builds the whole test suite, widget tests included, with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs it; then the engine and batch
# tests, whose file layer reads ahead and writes behind on threads of its own, with
# ThreadSanitizer in build-tsan/. Any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_ASAN_BUILD:-$root/build-asan}"
tsan_build="${VELK_TSAN_BUILD:-$root/build-tsan}"
jobs="${JOBS:-2}"
start=$(date +%s)

finish() {
    local status=$?
    local took=$(($(date +%s) - start))
    if [ "$status" -eq 0 ]; then
        echo "sanitize.sh: PASSED - every test clean under ASan/UBSan, engine and batch tests under TSan (${took} s)"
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
# The sanitizers slow every test several times over; the timeout allows for it.
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 1200)

# ThreadSanitizer cannot be combined with the others: a build of its own, without the
# windows, of the test programs of the layers that run threads. Asserts stay on.
cmake -S "$root" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g" -DVELK_SANITIZE_THREAD=ON \
    -DVELK_BUILD_GUI=OFF -DVELK_BUILD_TESTS=ON -DVELK_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan_build" --parallel "$jobs" --target velk_engine_tests velk_batch_tests
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
(cd "$tsan_build" &&
    ctest --output-on-failure --parallel "$jobs" --timeout 1200 \
        -L '^velk_(engine|batch)_tests$' --no-tests=error)
