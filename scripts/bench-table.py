#!/usr/bin/env python3
"""Turns frame_bench's JSON output into the table of docs/performance.md.

    build/bench/frame_bench --benchmark_format=json > bench.json
    scripts/bench-table.py bench.json        (or the JSON on standard input)

Each figure is milliseconds per frame: a benchmark's wall-clock time (its
median over the repetitions where there are several) over the frames it ran.
A column that was not measured (--grid-only) shows 0.

"physics one" and "physics two" are the grid pass on one thread and on two;
"frame one" and "frame two" the program's frame with either pass whatever
the number of balls, and "frame grid" the program's frame as it chooses.
"floor" is what the whole grid frame would take with its work shared evenly
by two cores, (physics one + drawing) / 2, both timed on one thread in the
same run; "ratio" is the frame grid column over it. "ns/pair" is the grid
physics on one thread per touching pair (n balls times contacts per ball).
The hand-over costs (what waking a long-lived thread and starting a new
one take) follow the table, in microseconds.
"""
import json
import sys

COLUMNS = ["physics_all", "physics_one", "physics_two", "drawing", "frame_all", "frame_one", "frame_two",
           "frame_grid"]
TIME_UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def rows(report):
    table = {}
    handovers = {}
    for bench in report["benchmarks"]:
        aggregate = bench.get("aggregate_name")
        if bench.get("run_type") == "aggregate" and aggregate != "median":
            continue
        if bench["run_name"].startswith("handover/"):
            handovers[bench["run_name"]] = bench["real_time"] * TIME_UNITS[bench["time_unit"]] * 1e3
            continue
        scene, column, n = bench["run_name"].split("/")[:3]
        ms = bench["real_time"] * TIME_UNITS[bench["time_unit"]] / bench["frames"]
        row = table.setdefault((scene, int(n)), {"contacts": bench["contacts"]})
        row[column] = ms
    order = {"rain": 0, "pile": 1, "drop": 2, "dense": 3}
    return sorted(table.items(), key=lambda item: (order.get(item[0][0], 2), item[0])), handovers


def main():
    source = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    report = json.load(source)
    table, handovers = rows(report)
    # Without the all-pairs benchmarks (--grid-only), their columns go.
    all_pairs = any("physics_all" in row for _, row in table)
    heads = ["scene", "n", "contacts", "physics all", "physics one", "physics two", "drawing", "frame all",
             "frame one", "frame two", "frame grid", "speed-up", "floor", "ratio", "ns/pair"]
    keep = [all_pairs or head not in ("physics all", "frame all", "speed-up") for head in heads]
    print("| " + " | ".join(h for h, k in zip(heads, keep) if k) + " |")
    print("|" + "|".join(("------" if h == "scene" else "------:") for h, k in zip(heads, keep) if k) + "|")
    for (scene, n), row in table:
        figures = [row.get(column, 0.0) for column in COLUMNS]
        physics_one, drawing, frame_all, frame_grid = figures[1], figures[3], figures[4], figures[7]
        speedup = frame_all / frame_grid if frame_grid else 0.0
        floor = (physics_one + drawing) / 2
        ratio = frame_grid / floor if floor else 0.0
        pairs = n * row["contacts"]
        per_pair = physics_one * 1e6 / pairs if pairs else 0.0
        cells = ["%-5s" % scene, "%6d" % n, "%8.1f" % row["contacts"]]
        cells += ["%.2f" % f for f in figures]
        cells += ["%.1fx" % speedup, "%.2f" % floor, "%.2f" % ratio, "%.1f" % per_pair]
        print("| " + " | ".join(c for c, k in zip(cells, keep) if k) + " |")
    if handovers:
        print()
        for name, us in sorted(handovers.items()):
            print("%s: %.1f us" % (name.split("/")[1].replace("_", " "), us))


if __name__ == "__main__":
    main()
