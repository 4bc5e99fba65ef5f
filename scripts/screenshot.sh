#!/usr/bin/env bash
# Takes the README's screenshot: runs the built game in a private Xvfb from
# the repository root, drops a handful of balls across the window with
# xdotool, and grabs the window while they are in flight.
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

# Drops spread over the window, left to right, with a moment between them so
# that the balls are at different heights when the picture is taken: the
# first ones already bouncing on the floor, the last ones still rising.
for spot in "30 120" "90 40" "160 200" "220 60" "290 150" "350 30" "420 110" "480 50" "540 170"; do
  read -r x y <<<"$spot"
  xdotool mousemove --window "$window" "$x" "$y" click 1
  sleep 0.05
done
# The game's own pointer image, somewhere clear of the balls.
xdotool mousemove --window "$window" 250 330
sleep 0.1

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
