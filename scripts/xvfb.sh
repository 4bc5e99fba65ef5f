# Sourced by the scripts that run programs in a private X server: private_xvfb.

# private_xvfb NAME STEM: starts Xvfb on a display it picks itself, free,
# writing its number to STEM.display and its messages to STEM.log; sets
# $xvfb_pid and $xvfb_display (":N"). The server does not reset when its
# last client leaves: a program connecting during the reset, which takes
# long on a loaded machine, would find no display. NAME prefixes the error
# messages; returns 1 when the server does not start within a minute.
private_xvfb() {
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$2.display" >"$2.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do
    [ -s "$2.display" ] && { xvfb_display=":$(head -n 1 "$2.display")"; return 0; }
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$2.log" >&2; echo "$1: Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  echo "$1: Xvfb gave no display number within a minute" >&2
  return 1
}
