#!/usr/bin/env bash
# Makes the fuzzers' seed corpora from the bundled logs and a few small generated
# ones, so that no corpus needs to be kept in the repository.
#   make_corpus.sh VELK_LOGGEN OUT_DIR   -> OUT_DIR/batch_pass, OUT_DIR/decoders
set -euo pipefail
loggen="$1"
out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir -p "$out/batch_pass" "$out/decoders"

# Small logs with every kind of fault, in each line-end style.
"$loggen" --lines 400 --faults --seed 11 --crlf -o "$work/gen-crlf.txt"
"$loggen" --lines 400 --faults --seed 12 --lf -o "$work/gen-lf.txt"
"$loggen" --lines 400 --faults --seed 13 --cr -o "$work/gen-cr.txt"
"$loggen" --lines 200 --faults --seed 14 --gate 40 -o "$work/gen-narrow-gate.txt"
"$loggen" --lines 200 --seed 15 --rate 50000 --decay-fraction 1 -o "$work/gen-busy.txt"

# One small log of each fault kind the generator knows, with status and scaler records,
# so that the corrections meet the faults they are made for.
quirks=$({ "$loggen" --quirks=no-such-quirk 2>&1 || true; } | sed -n 's/.*known: \(.*\) (see.*/\1/p' | tr -d ' ' | tr ',' ' ')
[ -n "$quirks" ] || { echo "make_corpus.sh: no quirk names from $loggen" >&2; exit 1; }
seed=20
for q in $quirks; do
    "$loggen" --lines 400 --seed "$seed" --rate 1 --status-minutes 1 --quirks="$q" \
        -o "$work/quirk-$q.txt"
    seed=$((seed + 1))
done

sources=("$root/examples/example.txt" "$root"/tests/data/golden/*.txt "$work"/gen-*.txt)
# The golden folder also holds expected outputs; only logs are seeds.
logs=()
for f in "${sources[@]}"; do
    case "$f" in *.events.txt | *.lifetimes.txt) continue ;; esac
    logs+=("$f")
done

# Batch pass: chunks of a few KiB, cut at line ends where there are any, each after
# the eight bytes of the default lifetime limits (200 and 10000 ns) and a corrections
# byte (tests/support/FuzzPassInput.h). Each chunk takes the next byte of a cycle:
# none; unlocked GPS with fixed times; the older board with its clock found in the log;
# the older board at 41,666,661 Hz with a 640 ns gate; all three corrections with the
# clock found and a 1500 ns gate.
flags=('\000' '\003' '\014' '\124' '\157')
chunk_seeds() {  # LOG FIRST_FLAG
    local f="$1" k="$2"
    rm -f "$work"/chunk-*
    split -C 4096 -d -a 4 "$f" "$work/chunk-"
    # Enough of each log to cover its kinds of lines; more only slows the first run.
    for c in $(ls "$work"/chunk-* | sed -n 1,12p); do
        { printf '\310\000\000\000\020\047\000\000'; printf "${flags[$((k % 5))]}"; cat "$c"; } \
            >"$out/batch_pass/seed-$n"
        n=$((n + 1))
        k=$((k + 1))
    done
}
n=0
for f in "${logs[@]}"; do chunk_seeds "$f" 0; done
i=0
for f in "$work"/quirk-*.txt; do
    chunk_seeds "$f" "$i"
    i=$((i + 1))
done
# Limits that are empty or reversed, on a log with lifetimes.
head -c 4096 "$work/gen-busy.txt" >"$work/busy-head"
{ printf '\000\000\000\000\377\377\377\177\000'; cat "$work/busy-head"; } >"$out/batch_pass/seed-wide"
{ printf '\020\047\000\000\310\000\000\000\000'; cat "$work/busy-head"; } >"$out/batch_pass/seed-reversed"

# Decoders: one line each, the line ends gone, after a scene of eight bytes (an
# event in hand at clock 0xC012DB2D, a 12000 ns gate), once awaiting the first
# event and once not.
cat "${logs[@]}" | tr '\r' '\n' | grep -a -v "^$" | LC_ALL=C sort -u | sed -n 1,600p >"$work/lines"
n=0
while IFS= read -r line; do
    scene='\055\055\333\022\300\000\340\056'
    [ $((n % 2)) -eq 0 ] && scene='\051\055\333\022\300\000\340\056'
    { printf "$scene"; printf '%s' "$line"; } >"$out/decoders/seed-$n"
    n=$((n + 1))
done <"$work/lines"

echo "seed corpus: $(ls "$out/batch_pass" | wc -l) batch-pass and $(ls "$out/decoders" | wc -l) decoder inputs in $out"
