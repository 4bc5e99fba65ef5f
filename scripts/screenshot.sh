#!/usr/bin/env bash
# Takes the README's screenshot: what the game is for, a heap of a few
# thousand balls with a few more in flight above it. Runs the built game in a
# private Xvfb from the repository root, pours balls in with xdotool at
# several places across the window, lets the heap settle, drops a few more
# and grabs the window while those are still in the air.
#
# usage: scripts/screenshot.sh [output]   (default docs/screenshot.png)
# Needs a build (scripts/setup.sh) and Xvfb, xdotool and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/screenshot.png}
program=build/src/tolvane
[ -x "$program" ] || { echo "screenshot: no $program; run scripts/setup.sh first" >&2; exit 2; }
missing=()
for tool in Xvfb xdotool import; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "screenshot: not found: ${missing[*]} (apt-get install xvfb xdotool imagemagick)" >&2
  exit 2
fi

source scripts/xvfb-session.sh
start_xvfb screenshot

start_game screenshot "$program"

# The heap: bursts of clicks at spots across the window. Each click is a
# press and a release; 2 ms apart they come a few to a frame, well within
# SDL's event queue of 127. Every ball leaves to the right and loses its
# sideways speed to drag as it falls and bounces, so each burst slumps into
# a mound a little to the right of where it was poured, and the mounds run
# into one heap along the floor.
for spot in "80 320" "260 300" "440 320" "620 300"; do
  read -r x y <<<"$spot"
  xdotool mousemove --window "$window" "$x" "$y"
  xdotool click --repeat 500 --delay 2 1
done
# Settling: the benchmark's heaps get 600 frames (10 s); a poured heap still
# creeps sideways for a while after its balls stop bouncing.
sleep 12

# A few balls in flight over the heap: dropped from different heights, one
# straight after the other, and grabbed within a few frames, before the
# first of them comes down onto the heap. One xdotool run for all of them:
# starting one per drop takes longer than the balls stay in the air.
drops=()
for spot in "100 20" "230 50" "360 90" "490 40" "620 110"; do
  read -r x y <<<"$spot"
  drops+=(mousemove --window "$window" "$x" "$y" click 1)
done
# The game's own pointer image ends somewhere clear of the balls.
xdotool "${drops[@]}" mousemove --window "$window" 730 40

mkdir -p "$(dirname "$output")"
import -window "$window" -strip -define png:exclude-chunks=date,time "$output"

xdotool key Escape
status=0
timeout 5 tail --pid="$program_pid" -f /dev/null || true
kill -0 "$program_pid" 2>/dev/null && { echo "screenshot: the game did not quit on Escape" >&2; exit 1; }
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || { cat "$work/program.log" >&2; echo "screenshot: the game exited with $status" >&2; exit 1; }
echo "screenshot: wrote $output"
