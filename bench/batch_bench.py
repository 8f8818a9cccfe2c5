#!/usr/bin/env python3
"""Times velk-batch on generated logs against baselines measured in the same run.

  analysis alone (no output files)   vs  wc -l on the input
  full pass with both output files   vs  cat of the two output files into a new file
                                         (both write files that did not exist before)

Prints both ratios, the lines per second and the peak memory (for 1 and 10
million lines by default, to show that memory does not grow with the file).
Usage: bench/batch_bench.py BUILD_DIR [--lines N ...] [--runs R]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def run_timed(cmd, stdout=subprocess.DEVNULL):
    """Wall time in seconds of one run."""
    start = time.perf_counter()
    proc = subprocess.run(cmd, stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}: {proc.stderr.decode()}")
    return elapsed


def peak_memory_mib(cmd):
    """Peak resident memory of one run, measured by GNU time (package "time")."""
    if not os.path.exists("/usr/bin/time"):
        return float("nan")
    proc = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=True)
    return int(proc.stderr.decode().strip().splitlines()[-1]) / 1024


def best_of(runs, timed_run):
    """Fastest of several runs (the least disturbed by the rest of the machine)."""
    return min(timed_run() for _ in range(runs))


def bench(build, lines, runs, work):
    log = os.path.join(work, f"log-{lines}.txt")
    loggen = os.path.join(build, "tools", "velk-loggen")
    batch = os.path.join(build, "velk-batch")
    subprocess.run([loggen, "--lines", str(lines), "--seed", "7", "-o", log], check=True)
    events, lifetimes, copy = (os.path.join(work, n) for n in ("e.txt", "l.txt", "copy.txt"))

    full_cmd = [batch, log, "--events", events, "--lifetimes", lifetimes]
    wc = best_of(runs, lambda: run_timed(["wc", "-l", log]))
    analysis = best_of(runs, lambda: run_timed([batch, log]))
    def remove(*paths):
        for path in paths:
            if os.path.exists(path):
                os.remove(path)

    def full_pass():
        # Both sides write new files: emptying a large existing file costs the
        # file system a forced write-out that would swamp what is measured here.
        remove(events, lifetimes)
        return run_timed(full_cmd)

    full = best_of(runs, full_pass)
    analysis_rss = peak_memory_mib([batch, log])
    full_rss = peak_memory_mib(full_cmd)

    def cat_outputs():
        remove(copy)
        with open(copy, "wb") as out:
            return run_timed(["cat", events, lifetimes], stdout=out)

    cat = best_of(runs, cat_outputs)
    out_bytes = os.path.getsize(events) + os.path.getsize(lifetimes)
    print(f"{lines:>10,} lines  {os.path.getsize(log) / 1e6:8.1f} MB in  {out_bytes / 1e6:8.1f} MB out")
    print(f"  analysis alone  {analysis * 1e3:8.1f} ms   wc -l {wc * 1e3:7.1f} ms   "
          f"ratio {analysis / wc:5.2f}   {lines / analysis / 1e6:6.2f} M lines/s   "
          f"peak {analysis_rss:6.1f} MiB")
    print(f"  full pass       {full * 1e3:8.1f} ms   cat   {cat * 1e3:7.1f} ms   "
          f"ratio {full / cat:5.2f}   {lines / full / 1e6:6.2f} M lines/s   "
          f"peak {full_rss:6.1f} MiB")
    os.remove(log)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--lines", type=int, nargs="+", default=[1_000_000, 10_000_000])
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="velk-bench-") as work:
        for lines in args.lines:
            bench(args.build, lines, args.runs, work)


if __name__ == "__main__":
    main()
