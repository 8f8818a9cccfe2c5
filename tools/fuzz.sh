#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS (60 by default) from a
# seed corpus made from the bundled and generated logs. Any crash, leak, timeout or
# broken rule is kept in build-fuzz/findings/ and fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELK_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-2}"
targets=(fuzz_batch_pass fuzz_decoders)
start=$(date +%s)
summary=""

finish() {
    local status=$?
    local took=$(($(date +%s) - start))
    [ -n "$summary" ] && printf '%b' "$summary"
    if [ "$status" -eq 0 ]; then
        echo "fuzz.sh: PASSED - no findings (${took} s)"
    else
        echo "fuzz.sh: FAILED (exit $status) after ${took} s - findings in $build/findings" >&2
    fi
}
trap finish EXIT

bash "$root/tools/install-deps.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELK_BUILD_FUZZ=ON -DVELK_BUILD_GUI=OFF -DVELK_BUILD_TESTS=OFF -DVELK_BUILD_BENCH=OFF \
    >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" velk-loggen

rm -rf "$build/corpus" "$build/findings" "$build/logs"
mkdir -p "$build/findings" "$build/logs"
bash "$root/fuzz/make_corpus.sh" "$build/tools/velk-loggen" "$build/corpus"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
total=0
failed=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/${target#fuzz_}"
    log="$build/logs/$target.log"
    mkdir -p "$build/findings/$target"
    status=0
    # New inputs go to a scratch folder: the seeds stay as they were made. Inputs are
    # logs of up to 64 KiB, enough for several events across chunk boundaries.
    mkdir -p "$build/corpus/$target-new"
    "$build/fuzz/$target" "$build/corpus/$target-new" "$corpus" \
        -max_total_time="$seconds" -print_final_stats=1 -max_len=65536 -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$build/findings/$target/" \
        >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    runs=${runs:-0}
    total=$((total + runs))
    findings=$(find "$build/findings/$target" -type f | wc -l)
    if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
        failed=1
        echo "---- $target: exit $status, $findings finding(s); the end of its log:" >&2
        tail -n 60 "$log" >&2
    fi
    summary+="$target: $runs executions, $findings finding(s), exit $status\n"
done
summary+="all targets: $total executions in ${seconds} s each\n"
[ "$failed" -eq 0 ]
