#!/usr/bin/python3
"""Draws frame_bench's JSON output as docs/performance.md's plot.

    build/bench/frame_bench --benchmark_out=bench.json --benchmark_out_format=json
    scripts/bench-plot.py bench.json [docs/benchmark.png]

One panel per scene (rain, pile, drop, dense): milliseconds per frame against
the number of balls, both on log scales, for the whole frame with the
all-pairs pass ("frame all") and as the game runs it on the grid ("frame
grid"), and, dashed, the physics alone of each (the all-pairs pass, and the
grid pass on one thread). The grey line is the frame's 16 ms budget. The
figures are those of scripts/bench-table.py, read by its own code: a
benchmark's median over its repetitions, over the frames it ran. A run with
--grid-only has no all-pairs lines.

Needs Debian's python3-matplotlib (scripts/setup.sh --tests installs it), hence
Debian's own python3 in the first line, not whichever is first on PATH.
"""
import importlib.util
import json
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402 (after the backend is chosen)

SCENES = ["rain", "pile", "drop", "dense"]
TITLES = {
    "rain": "rain: balls falling, first 60 frames",
    "pile": "pile: the same, 600 frames later",
    "drop": "drop: released just above the floor",
    "dense": "dense: the drop, 600 frames later",
}
# (column, label, colour, line style)
LINES = [
    ("frame_all", "frame, all pairs", "tab:red", "-"),
    ("physics_all", "physics, all pairs", "tab:red", "--"),
    ("frame_grid", "frame, grid (as the game runs)", "tab:blue", "-"),
    ("physics_one", "physics, grid on one thread", "tab:blue", "--"),
]
BUDGET_MS = 16


def table_rows(report):
    """The rows of scripts/bench-table.py, from its own reading of the JSON."""
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location("bench_table", os.path.join(here, "bench-table.py"))
    bench_table = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(bench_table)
    rows, _ = bench_table.rows(report)
    return rows


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: scripts/bench-plot.py bench.json [output.png]")
    output = sys.argv[2] if len(sys.argv) == 3 else "docs/benchmark.png"
    with open(sys.argv[1]) as source:
        rows = table_rows(json.load(source))

    figure, axes = plt.subplots(2, 2, figsize=(10, 7.5), sharex=True, sharey=True)
    for ax, scene in zip(axes.flat, SCENES):
        scene_rows = [(n, row) for (name, n), row in rows if name == scene]
        for column, label, colour, style in LINES:
            points = [(n, row[column]) for n, row in scene_rows if column in row]
            if not points:
                continue
            ax.plot([n for n, _ in points], [ms for _, ms in points], style, color=colour, marker="o",
                    markersize=3.5, label=label)
        ax.axhline(BUDGET_MS, color="grey", linewidth=0.8)
        ax.set_title(TITLES[scene], fontsize=10)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.grid(True, which="major", linewidth=0.4, alpha=0.6)
        ns = [n for n, _ in scene_rows]
        if ns:
            ax.set_xticks(ns)
            ax.set_xticklabels(["{:,}".format(n) for n in ns])
            ax.minorticks_off()
    for ax in axes[1]:
        ax.set_xlabel("balls")
    for ax in axes[:, 0]:
        ax.set_ylabel("ms per frame")
    axes.flat[0].text(axes.flat[0].get_xlim()[0], BUDGET_MS * 1.08, " 16 ms budget", color="grey", fontsize=8)
    handles, labels = axes.flat[0].get_legend_handles_labels()
    figure.legend(handles, labels, loc="lower center", ncol=len(handles), fontsize=9, frameon=False)
    figure.tight_layout(rect=(0, 0.05, 1, 1))
    # No timestamp or version in the file: the same JSON gives the same PNG.
    figure.savefig(output, dpi=100, metadata={"Software": None})
    print("bench-plot: wrote " + output)


if __name__ == "__main__":
    main()
