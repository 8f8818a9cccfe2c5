#!/usr/bin/env python3
"""Peak memory of velk-batch on inputs without line ends.

A record line is kept up to its first 64 KiB and the rest is counted and dropped,
so the peak resident memory must not grow with the input. Two inputs:

  a 300 MB file that is one line without a line end   velk-batch FILE
  /dev/zero cut at 1 GB, through a pipe               head -c 1G /dev/zero | velk-batch -

Prints the peak resident memory (the maximum resident set size of the velk-batch
process alone, as GNU time reports it) and the wall time of each, and exits with status 1 when
one is at or above the limit (64 MiB).

Usage: bench/long_line_memory_bench.py BUILD_DIR [--line-mb N] [--zero-gb N] [--limit-mib N]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def peak_of(batch_args, stdin=subprocess.DEVNULL):
    """Runs velk-batch to its end under GNU time (package "time"), which reports the
    peak resident memory of that process alone; its peak MiB, seconds and what it
    said on standard error."""
    start = time.perf_counter()
    proc = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + batch_args, stdin=stdin,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if stdin is not subprocess.DEVNULL:
        stdin.close()  # the pipe's writer is the other program now
    err = proc.communicate()[1].decode().strip().splitlines()
    elapsed = time.perf_counter() - start
    if proc.returncode != 0 or not err:
        sys.exit(f"failed ({proc.returncode}): {' '.join(batch_args)}: {err}")
    return int(err[-1]) / 1024, elapsed, " ".join(err[:-1])


def one_long_line(path, megabytes):
    block = b"x" * (1 << 20)
    with open(path, "wb") as out:
        for _ in range(megabytes):
            out.write(block)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build folder that holds velk-batch")
    parser.add_argument("--line-mb", type=int, default=300)
    parser.add_argument("--zero-gb", type=int, default=1)
    parser.add_argument("--limit-mib", type=float, default=64)
    args = parser.parse_args()
    batch = os.path.join(args.build, "velk-batch")
    if not os.path.exists("/usr/bin/time"):
        sys.exit("GNU time (/usr/bin/time, Debian package \"time\") is needed")

    results = []
    with tempfile.TemporaryDirectory() as work:
        line = os.path.join(work, "one-line.txt")
        one_long_line(line, args.line_mb)
        mib, seconds, said = peak_of([batch, line])
        results.append((f"{args.line_mb} MB single line   velk-batch FILE", mib, seconds, said))

    head = subprocess.Popen(["head", "-c", f"{args.zero_gb}G", "/dev/zero"],
                            stdout=subprocess.PIPE)
    mib, seconds, said = peak_of([batch, "-"], stdin=head.stdout)
    head.wait()
    results.append((f"head -c {args.zero_gb}G /dev/zero | velk-batch -", mib, seconds, said))

    worst = 0.0
    for name, mib, seconds, said in results:
        print(f"{name:45s} peak {mib:6.1f} MiB   {seconds:6.2f} s   stderr: {said}")
        worst = max(worst, mib)
    print(f"limit {args.limit_mib:.0f} MiB: {'kept' if worst < args.limit_mib else 'EXCEEDED'}")
    return 0 if worst < args.limit_mib else 1


if __name__ == "__main__":
    sys.exit(main())
