"""The events CSV read back with Python's csv module: one row per line of the events
file, each row's UTC time the run's start plus that line's time, and the run
seconds the events file's own."""
import csv
import datetime
import json
import sys

events_path, csv_path, json_path = sys.argv[1:4]

with open(json_path, encoding="utf-8") as f:
    boxes = json.load(f)["boxes"]
begin = datetime.datetime.strptime(
    boxes["txtBeginDate"] + boxes["txtBeginTime"][:6], "%d%m%y%H%M%S"
).replace(tzinfo=datetime.timezone.utc)
start_ns = int(begin.timestamp()) * 10**9

event_times = []
with open(events_path, encoding="utf-8") as f:
    for line in f:
        items = line.split()
        if len(items) == 15 and items[0].isdigit():
            event_times.append(int(items[1]) * 10**9 + int(items[2]))


def iso_ns(text):
    whole, fraction = text.rstrip("Z").split(".")
    t = datetime.datetime.strptime(whole, "%Y-%m-%dT%H:%M:%S")
    t = t.replace(tzinfo=datetime.timezone.utc)
    return int(t.timestamp()) * 10**9 + int(fraction)


with open(csv_path, newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))

if len(rows) != len(event_times) or not rows:
    sys.exit(f"{len(rows)} CSV rows for {len(event_times)} events")
for number, (row, run_ns) in enumerate(zip(rows, event_times), start=1):
    whole, fraction = row["run_seconds"].split(".")
    if int(whole) * 10**9 + int(fraction) != run_ns:
        sys.exit(f"event {number}: run_seconds {row['run_seconds']}, events file {run_ns} ns")
    if iso_ns(row["utc_time"]) != start_ns + run_ns:
        sys.exit(f"event {number}: utc_time {row['utc_time']} is not the start plus {run_ns} ns")
    fired = [n for n in range(1, 5) if row[f"rise{n}_ns"] != ""]
    if int(row["fold"]) != len(fired) or min(int(row[f"rise{n}_ns"]) for n in fired) != 0:
        sys.exit(f"event {number}: fold or rising times wrong: {row}")
    if row["corrections"] != "fix-time":
        sys.exit(f"event {number}: corrections {row['corrections']!r}")
print(f"{len(rows)} rows read back")
