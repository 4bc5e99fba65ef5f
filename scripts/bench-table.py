#!/usr/bin/env python3
"""Turns frame_bench's JSON output into the README's table.

    build/bench/frame_bench --benchmark_format=json > bench.json
    scripts/bench-table.py bench.json        (or the JSON on standard input)

Each figure is milliseconds per frame: a benchmark's wall-clock time (its
median over the repetitions where there are several) over the frames it ran.
A column that was not measured (--grid-only) shows 0.

"floor" is what the whole grid frame would take with its work shared evenly
by two cores, (physics grid + drawing) / 2, both timed on one thread in the
same run; "ratio" is the frame grid column over it. "ns/pair" is the grid
physics per touching pair (n balls times contacts per ball).
"""
import json
import sys

COLUMNS = ["physics_all", "physics_grid", "drawing", "frame_all", "frame_grid"]
TIME_UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def rows(report):
    table = {}
    for bench in report["benchmarks"]:
        aggregate = bench.get("aggregate_name")
        if bench.get("run_type") == "aggregate" and aggregate != "median":
            continue
        scene, column, n = bench["run_name"].split("/")[:3]
        ms = bench["real_time"] * TIME_UNITS[bench["time_unit"]] / bench["frames"]
        row = table.setdefault((scene, int(n)), {"contacts": bench["contacts"]})
        row[column] = ms
    order = {"rain": 0, "pile": 1, "drop": 2, "dense": 3}
    return sorted(table.items(), key=lambda item: (order.get(item[0][0], 2), item[0]))


def main():
    source = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    report = json.load(source)
    print("| scene |      n | contacts | physics all | physics grid | drawing | frame all | frame grid | speed-up |"
          " floor | ratio | ns/pair |")
    print("|------|-------:|--------:|----------:|----------:|--------:|----------:|----------:|-------:|"
          "------:|------:|-------:|")
    for (scene, n), row in rows(report):
        figures = [row.get(column, 0.0) for column in COLUMNS]
        speedup = figures[3] / figures[4] if figures[4] else 0.0
        floor = (figures[1] + figures[2]) / 2
        ratio = figures[4] / floor if floor else 0.0
        pairs = n * row["contacts"]
        per_pair = figures[1] * 1e6 / pairs if pairs else 0.0
        print("| %-5s | %6d | %8.1f | %9.2f | %9.2f | %7.2f | %9.2f | %9.2f | %6.1fx | %5.2f | %5.2f | %6.1f |"
              % (scene, n, row["contacts"], *figures, speedup, floor, ratio, per_pair))


if __name__ == "__main__":
    main()
