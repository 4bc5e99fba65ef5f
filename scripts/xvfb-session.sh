# Sourced by scripts that run the game in a private X server. Gives them a
# scratch directory $work, removed on exit together with the X server and the
# program they started ($program_pid, if they set it), start_xvfb and
# start_game.

work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill -KILL "$program_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# start_xvfb NAME: starts Xvfb on a free display and exports DISPLAY; NAME
# prefixes the error messages.
start_xvfb() {
  # Xvfb picks a free display number itself and writes it to the descriptor.
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "$1: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "$1: Xvfb gave no display number" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# start_game NAME PROGRAM: starts the game on that server, with its stderr in
# $work/program.log, and sets $program_pid and $window (its X window) once
# the window is there; NAME prefixes the error messages.
start_game() {
  # No sound card needed; the window goes to the X server, not a headless driver.
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 "$2" 2>"$work/program.log" &
  program_pid=$!
  window=$(timeout 60 xdotool search --sync --name '^Tolvane$' | head -n 1) || {
    cat "$work/program.log" >&2
    echo "$1: no Tolvane window appeared" >&2
    exit 1
  }
}
