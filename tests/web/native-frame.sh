#!/usr/bin/env bash
# The desktop program's frame for the page's comparison test: runs the built
# game in a private Xvfb, gives it the page test's input (a left click at
# (400, 300), then the pointer to (600, 150)), waits until nothing moves any
# more and writes the window's 800x600 pixels as raw RGB to OUTPUT.
#
# usage: tests/web/native-frame.sh OUTPUT   (needs build/src/tolvane)
set -euo pipefail
cd "$(dirname "$0")/../.."

output=$1
program=build/src/tolvane
[ -x "$program" ] || { echo "native-frame: no $program; run scripts/setup.sh first" >&2; exit 2; }

source scripts/xvfb-session.sh
start_xvfb native-frame

start_game native-frame "$program"

xdotool mousemove --window "$window" 400 300 click 1
sleep 0.2
xdotool mousemove --window "$window" 600 150

# The ball rests after 1350 frames (22 s), having crept its last pixels with
# gaps of up to 174 frames (2.8 s); then two grabs eight seconds apart are
# the same.
sleep 20
grab() { import -window "$window" -depth 8 "rgb:$1"; }
grab "$work/before"
for _ in $(seq 10); do
  sleep 8
  grab "$work/after"
  if cmp -s "$work/before" "$work/after"; then
    mv "$work/after" "$output"
    xdotool key Escape
    exit 0
  fi
  mv "$work/after" "$work/before"
done
echo "native-frame: the picture was still changing after 80 seconds more" >&2
exit 1
