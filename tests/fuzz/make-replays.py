#!/usr/bin/env python3
"""Makes the recordings the replay fuzz target starts from or is held to.

With no argument: the seeds at the reader's limit of presses in a frame,
corpus/replay/presses-64-*, each accepted with its checkpoint matching, and
the small hostile recordings kept in regressions/replay/. With --large DIR:
the hostile recordings too large to keep in the tree, written to DIR, which
is what scripts/test.sh does before it replays them. The limits are read
from the reader's header, src/replay/replay_file.h. Every output is the
same on each run.

    python3 tests/fuzz/make-replays.py
    python3 tests/fuzz/make-replays.py --large build-fuzz/regressions/replay
"""
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SEEDS = HERE / "corpus" / "replay"
REGRESSIONS = HERE / "regressions" / "replay"

# A hash no set of balls has been seen to give: a checkpoint with it differs.
WRONG = "0000000000000000"


def limit(name):
    header = (ROOT / "src" / "replay" / "replay_file.h").read_text()
    return int(re.search(r"constexpr int %s = (\d+);" % name, header).group(1))


PRESSES = limit("kMostPressesInAFrame")
BALLS = limit("kMostBalls")
EVERY = limit("kCheckpointEvery")


def recording(lines):
    return "tolvane-replay 1\n" + "".join(line + "\n" for line in lines)


def clicks(frame, count, button="left"):
    return ["%d %s" % (frame, button)] * count


def seeds():
    # The hashes are what `tolvane --verify` played for these balls; were
    # the physics to change, the seeds would still be read, and differ.
    return {
        # The most presses a frame may hold, all left clicks at one point.
        "presses-%d-in-frame-0" % PRESSES: recording(
            ["0 move 400 0"] + clicks(0, PRESSES) + ["59 check %d 90836c7797386027" % PRESSES, "59 end"]),
        # Two frames at the limit, a right click among the first one's.
        "presses-%d-in-two-frames" % PRESSES: recording(
            ["0 move 400 0"] + clicks(0, PRESSES - 1) + ["0 right", "1 move 10 500"] + clicks(1, PRESSES) +
            ["59 check %d 71bf5447222ecbee" % PRESSES, "59 end"]),
    }


def small_regressions():
    return {
        # One press past the most a frame may hold.
        "presses-%d-in-frame-0.tolvane" % (PRESSES + 1): recording(
            clicks(0, PRESSES + 1) + ["59 check 0 " + WRONG, "59 end"]),
    }


def large_regressions():
    # The most clicks a frame may hold, at (0, 0), frame after frame, until
    # the balls pass their limit. Counts below the clicks are accepted.
    frames = BALLS // PRESSES + 1
    balls = []
    for frame in range(frames):
        balls += clicks(frame, PRESSES)
        if frame % EVERY == EVERY - 1 or frame == frames - 1:
            balls.append("%d check 0 %s" % (frame, WRONG))
    balls.append("%d end" % (frames - 1))
    return {
        # 100,000 clicks in frame 0, some 700 KB: before the limit of presses
        # in a frame, a frame that made every ball on one spot and compared
        # each with all the others held --verify for minutes.
        "click-flood-100000-in-frame-0.tolvane": recording(
            clicks(0, 100000) + ["59 check 100000 " + WRONG, "59 end"]),
        "balls-%d-in-%d-frames.tolvane" % (frames * PRESSES, frames): recording(balls),
    }


def write(directory, files):
    directory.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (directory / name).write_text(text, encoding="ascii", newline="\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "--large":
        write(Path(argv[2]), large_regressions())
    elif len(argv) == 1:
        write(SEEDS, seeds())
        write(REGRESSIONS, small_regressions())
    else:
        sys.exit("usage: make-replays.py [--large DIR]")


if __name__ == "__main__":
    main(sys.argv)
