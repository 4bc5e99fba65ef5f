#!/usr/bin/env bash
# The desktop program's frames for the page's comparison tests: runs the built
# game in a private Xvfb, gives it the page tests' scripted input, and writes
# the window's 800x600 pixels as raw RGB into OUTDIR:
#   start.rgb  the pointer at (200, 250) over the empty window, the count 0;
#   rest.rgb   eleven balls dropped in one frame along y = 300 (x = 40, 76,
#              ... 400), the pointer then at (POINTER_X, POINTER_Y) over the
#              edge of a ball, once nothing moves any more: the count 11.
# The game is stopped while the drops are sent, so that it takes them all in
# one frame, as the page does when they come in one task: the physics is the
# same to the bit, so the balls come to rest in the same places.
#
# usage: tests/web/native-frame.sh OUTDIR   (needs build/src/tolvane)
set -euo pipefail
cd "$(dirname "$0")/../.."

output=$1
program=build/src/tolvane
[ -x "$program" ] || { echo "native-frame: no $program; run scripts/setup.sh first" >&2; exit 2; }
# Where the page test puts the pointer at the end: over a resting ball's edge.
pointer=(${TOLVANE_EDGE_POINTER:-322 572})

source scripts/xvfb-session.sh
start_xvfb native-frame

start_game native-frame "$program"
grab() { import -window "$window" -depth 8 "rgb:$1"; }
# still FILE: waits until two grabs eight seconds apart are the same.
still() {
  grab "$work/before"
  for _ in $(seq 12); do
    sleep 8
    grab "$work/after"
    if cmp -s "$work/before" "$work/after"; then
      mv "$work/after" "$1"
      return 0
    fi
    mv "$work/after" "$work/before"
  done
  echo "native-frame: the picture was still changing after 96 seconds" >&2
  return 1
}

xdotool mousemove --window "$window" 200 250
sleep 1
still "$work/start.rgb"
mv "$work/start.rgb" "$output/start.rgb"

kill -STOP "$program_pid"
for i in $(seq 0 10); do
  xdotool mousemove --window "$window" $((40 + 36 * i)) 300 click 1
done
xdotool mousemove --window "$window" "${pointer[0]}" "${pointer[1]}"
kill -CONT "$program_pid"
sleep 30
still "$work/rest.rgb"
mv "$work/rest.rgb" "$output/rest.rgb"
xdotool key Escape
