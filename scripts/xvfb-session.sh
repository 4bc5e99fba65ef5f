# Sourced by scripts that run the game in a private X server. Gives them a
# scratch directory $work, removed on exit together with the X server and the
# program they started ($program_pid, if they set it), start_xvfb and
# start_game.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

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
  private_xvfb "$1" "$work/xvfb" || exit 1
  export DISPLAY=$xvfb_display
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
    if kill -0 "$program_pid" 2>/dev/null; then
      echo "$1: no Tolvane window appeared on $DISPLAY within a minute, though $2 still runs" >&2
    else
      echo "$1: no Tolvane window appeared on $DISPLAY: $2 ended first" >&2
    fi
    exit 1
  }
}
