#!/usr/bin/env bash
# The Windows build's tests under Wine: builds the zip, the determinism scene
# and the clock probe with mingw-w64, then unpacks the zip into a fresh
# folder and plays it there under Wine, in a private Xvfb, with a private
# prefix kept in build-windows/wine. The desktop game (build/) plays the same
# input at the same time in an X server of its own, and the Windows build's
# frames must be its frames byte for byte; its --help, --version and error
# line are the reference too. A failing frame comparison leaves both
# pictures in build-windows/failures/, and any failure the evidence: what
# Wine said of each Windows run (its error channel on where the run's
# output is not compared), the windows on its display and the processes with
# the environment they were given when a wait failed, and each Xvfb's log;
# the end of the stage shows them.
#
# Wine's X11 driver is told that windows are unmanaged (Managed=N): Xvfb has
# no window manager, and Wine would otherwise wait two seconds for one at
# every exit. Wine then draws the window's frame itself, so the client area
# sits inside the X window, and clicks and grabs are offset by the frame.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/environment.sh
test_environment

scripts/setup.sh --windows-tests >/dev/null
scripts/windows.sh build >/dev/null
cmake --build --preset windows -j "$(nproc)" --target windows_tests >/dev/null

# Wine's prefix, channels and overrides are the stage's own. No video driver
# is named for the Windows game, which starts on SDL's default as it does on
# Windows; the desktop's runs name x11. Neither plays sound.
export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's error channel, for the runs whose output is only kept as evidence.
wine_errors=-all,err+all
# One run at a time: a second would share the prefix and its wineserver,
# which each run stops at its end.
exec 8>"$root/build-windows/wine.lock"
flock 8
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
native=$root/build/src/tolvane
exe_dir=$root/build-windows/windows
failures_dir=$root/build-windows/failures
rm -rf "$failures_dir"

work=$(mktemp -d)
pids=()
failed=0
pass() { echo "windows-test: ok: $*"; }
fail() { echo "windows-test: FAILED: $*" >&2; failed=1; }

# keep_evidence: after a failure, or a step that ended the script, what each
# run said and each X server's log are kept beside the evidence of the
# failed waits (below), and shown.
keep_evidence() {
  mkdir -p "$failures_dir"
  local kind file
  for kind in native wine; do
    for file in log stderr; do
      [ ! -f "$work/$kind/$file" ] || cp "$work/$kind/$file" "$failures_dir/$kind.$file"
    done
  done
  for file in "$work"/*.stderr "$work/dropped.out" "$work"/*.xvfb.log; do
    [ ! -f "$file" ] || cp "$file" "$failures_dir/"
  done
  local lines
  for file in "$failures_dir"/*; do
    [[ -f $file && $file != *.png ]] || continue
    lines=$(wc -l <"$file")
    echo "windows-test: ---- build-windows/failures/$(basename "$file")$( ((lines <= 80)) || echo ", its last 80 of $lines lines") ----" >&2
    tail -n 80 "$file" | tr -d '\r' >&2
  done
}
cleanup() {
  local status=$? pid
  ((status == 0 && failed == 0)) || keep_evidence
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# evidence NAME PID: what can be seen of a run whose wait failed, into
# build-windows/failures/NAME.*: the windows on its display ($DISPLAY), the
# processes of Wine, of the game and of the X servers, and whether its own
# process still runs, and with which environment. Prints a line that sums
# it up.
evidence() {
  local into=$failures_dir/$1 pid=$2 windows
  mkdir -p "$failures_dir"
  { echo "the windows on display $DISPLAY:"; xwininfo -root -tree 2>&1; } >"$into.windows"
  windows=$(grep -c '^ *0x[0-9a-f]* "' "$into.windows" || true)
  {
    echo "the processes of Wine, of the game and of the X servers:"
    ps -eo pid,ppid,stat,etime,wchan:24,args | grep -E '^ *PID|wine|tolvane|Xvfb|[A-Z]:\\' | grep -v grep
    echo
    if kill -0 "$pid" 2>/dev/null; then
      echo "process $pid still runs, with this environment:"
      tr '\0' '\n' <"/proc/$pid/environ" | sort
    else
      echo "process $pid has ended"
    fi
  } >"$into.processes" 2>&1
  if kill -0 "$pid" 2>/dev/null; then
    echo "its process still runs, with $(tr '\0' '\n' <"/proc/$pid/environ" | grep -E '^(DISPLAY|SDL_[A-Z_]*|WINE[A-Z]*)=' | sort | tr '\n' ' ')and $windows named windows on $DISPLAY (build-windows/failures/$1.*)"
  else
    echo "its process has ended; $windows named windows on $DISPLAY (build-windows/failures/$1.*)"
  fi
}

source scripts/xvfb.sh

# x_server NAME: a private Xvfb; sets $display to its display.
x_server() {
  private_xvfb "windows-test ($1)" "$work/$1.xvfb" || return 1
  pids+=("$xvfb_pid")
  disown "$xvfb_pid"
  display=$xvfb_display
}

#----------------------------------------------------------------------------
# The program itself
#----------------------------------------------------------------------------
exe=$root/build-windows/src/tolvane.exe
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
extra=
for dll in $dlls; do
  case $dll in
    KERNEL32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL | WINMM.DLL | MSVCRT.DLL | SHELL32.DLL | OLE32.DLL) ;;
    *) extra+=" $dll" ;;
  esac
done
[ -z "$extra" ] && pass "tolvane.exe needs only Windows' own DLLs: $dlls" || fail "tolvane.exe needs$extra"
subsystem=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Subsystem[[:space:]]*//p')
[[ "$subsystem" == *"Windows GUI"* ]] && pass "a Windows program: no console of its own" ||
  fail "tolvane.exe's subsystem is $subsystem, not Windows GUI"

# The zip unpacked into a fresh folder, played from there.
game=$work/Tolvane
mkdir -p "$game"
(cd "$game" && cmake -E tar xf "$root/build-windows/tolvane-windows-x86_64.zip")
listing=$(cd "$game" && find . -type f | sort | tr '\n' ' ')
for file in ./tolvane.exe ./README.txt ./LICENSE ./Fonts/IMPACT.TTF ./Fonts/LICENSE-DejaVu.txt \
            ./images/background.png ./images/ball.png ./images/cursor.png ./images/icon-64.png; do
  [[ " $listing " == *" $file "* ]] || fail "the zip has no $file ($listing)"
done
# Where the game's folder is for Wine, as the error line names it.
windows_game="Z:$(echo "$game" | tr / '\\')"

#----------------------------------------------------------------------------
# The prefix: made once, kept in the build tree
#----------------------------------------------------------------------------
x_server wine
wine_display=$display
x_server native
native_display=$display
if [ ! -f "$WINEPREFIX/.tolvane-unmanaged" ]; then
  DISPLAY=$wine_display wine wineboot --init >/dev/null 2>&1
  DISPLAY=$wine_display wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tolvane-unmanaged"
fi
# The server stays up between the runs, as it would on Windows.
DISPLAY=$wine_display wineserver -p 2>/dev/null || true

#----------------------------------------------------------------------------
# The floats: the determinism scene and the pacing's clock
#----------------------------------------------------------------------------
golden=$(sed -nE 's/.*kGoldenHash = (0x[0-9A-Fa-f]+)ull.*/\1/p' shared/scene_hash.h | tr 'a-f' 'A-F' | sed 's/^0X/0x/')
said=$(DISPLAY=$wine_display wine "$exe_dir/tolvane_golden.exe" | tr -d '\r') || true
[[ "$said" == *"hash $golden" ]] && pass "the determinism scene's hash is $golden" ||
  fail "the determinism scene: expected hash $golden, got: $said"
# A recording made on Linux verifies under Wine, checkpoint for checkpoint,
# and says so in the desktop's words (but for the path it names).
recording=$root/tests/replays/ten-thousand-frames.tolvane
want=$(cd "$game" && "$native" --verify "$recording") || true
got=$(cd "$game" && DISPLAY=$wine_display wine tolvane.exe --verify "Z:$(echo "$recording" | tr / '\\')" |
  tr -d '\r') && status=0 || status=$?
[[ "$status" == 0 && "$want" == *"every checkpoint matched"* && "${got##*.tolvane: }" == "${want##*.tolvane: }" ]] &&
  pass "a recording made on Linux verifies: ${got##*.tolvane: }" ||
  fail "a recording made on Linux: status $status, said: $got (the desktop: $want)"
# The probe says a line per check, FAILED in those that failed.
probe=$(DISPLAY=$wine_display wine "$exe_dir/tolvane_clock_probe.exe" | tr -d '\r') && status=0 || status=$?
while IFS= read -r line; do
  case $line in
    "clock-probe: FAILED: "*) fail "the pacing's clock: ${line#clock-probe: FAILED: }" ;;
    "clock-probe: "*) pass "the pacing's clock: ${line#clock-probe: }" ;;
    *) fail "the pacing's clock: $line" ;;
  esac
done <<<"$probe"
[ "$status" == 0 ] || fail "the clock probe ended with status $status"

#----------------------------------------------------------------------------
# The command line
#----------------------------------------------------------------------------
for option in --help --version; do
  want=$(cd "$game" && "$native" "$option")
  got=$(cd "$game" && DISPLAY=$wine_display wine tolvane.exe "$option" | tr -d '\r') && status=0 || status=$?
  [[ "$status" == 0 && "$got" == "$want" ]] && pass "$option prints what the desktop's does" ||
    fail "$option: status $status, printed: $got"
done

#----------------------------------------------------------------------------
# Playing: the same input to both builds, the frames compared
#----------------------------------------------------------------------------
# play KIND DISPLAY OUT: plays the game in folder $game on DISPLAY (KIND
# native or wine), writes the frames to OUT/{start,one,clear,eleven}.rgb and
# OUT/status the exit status after Escape; OUT/log says what happened.
# Every wait is for an event, bounded by a minute that only a hang reaches:
# a loaded machine is slow, not broken. Run with errexit in force (not in
# an && or || list, where bash drops it), so a failed step ends the run.
play() {
  local kind=$1 display=$2 out=$3 pid window geometry width height left top
  mkdir -p "$out"
  export DISPLAY=$display
  cd "$game"
  if [ "$kind" == native ]; then
    SDL_VIDEODRIVER=x11 "$native" 2>"$out/stderr" &
  else
    WINEDEBUG=$wine_errors wine tolvane.exe 2>"$out/stderr" &
  fi
  pid=$!
  # went_wrong WHAT: says what went wrong, with what can be seen of it.
  went_wrong() {
    echo "$1: $(evidence "$kind" "$pid")" >>"$out/log"
    kill -KILL "$pid" 2>/dev/null || true
    return 1
  }
  window=$(timeout 60 xdotool search --sync --name '^Tolvane$' | head -n 1) || { went_wrong "no window within a minute"; return 1; }
  # The client area: the whole window on the desktop; inside Wine's frame,
  # centred across and at the bottom.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH height=$HEIGHT
  left=$(((width - 800) / 2)) top=$((height - 600 - (width - 800) / 2))
  echo "window $window at $X,$Y, $width x $height, client at +$left+$top" >"$out/log"
  echo "$X $Y $width $height" >"$out/geometry"
  cx=$((X + left)) cy=$((Y + top))
  # still FILE SECONDS: a grab of the client area once two grabs SECONDS
  # apart agree. A ball slows down for half a minute before its last pixel
  # of travel, so the balls' frames are grabbed eight seconds apart.
  grab() { import -window root -crop "800x600+$cx+$cy" -depth 8 "rgb:$1"; }
  still() {
    grab "$out/before"
    for _ in $(seq $((120 / $2))); do
      sleep "$2"
      grab "$out/after"
      if cmp -s "$out/before" "$out/after"; then mv "$out/after" "$out/$1"; return 0; fi
      mv "$out/after" "$out/before"
    done
    went_wrong "the picture was still changing after 120 s ($1)"
    return 1
  }
  # at X Y: the pointer moved there, and seen by the game: Wine drops a
  # motion that a click follows before the program has read it, and the
  # click then comes where the pointer was before. So the pointer is moved,
  # and the click waits until the frame has changed, that is until the game
  # has drawn our pointer at its new place.
  at() {
    grab "$out/moving"
    xdotool mousemove $((cx + $1)) $((cy + $2))
    changed "$out/moving" || { went_wrong "the pointer moved to ($1, $2) was not drawn"; return 1; }
  }
  # changed BEFORE: waits until the client area differs from the grab BEFORE.
  changed() {
    for _ in $(seq 1200); do
      sleep 0.05
      grab "$out/now"
      cmp -s "$1" "$out/now" || return 0
    done
    return 1
  }
  at 200 250
  still start.rgb 1
  # One ball dropped at (400, 300), left to come to rest.
  at 400 300
  xdotool click 1
  sleep 24
  still one.rgb 8
  # A right click clears it.
  at 200 250
  grab "$out/balls"
  xdotool click 3
  changed "$out/balls" || { went_wrong "a right click changed nothing"; return 1; }
  still clear.rgb 1
  # Eleven balls. Each click comes in whatever frame the game is in when it
  # reads it, and the balls collide, so where they come to rest is not the
  # same from run to run: what is compared is the count.
  for i in $(seq 0 10); do
    at $((40 + 36 * i)) 300
    xdotool click 1
  done
  at 600 100
  sleep 30
  still eleven.rgb 8
  xdotool key Escape
  local status=0
  timeout 60 tail --pid="$pid" -f /dev/null || { went_wrong "did not end within a minute of Escape"; return 1; }
  wait "$pid" || status=$?
  echo "$status" >"$out/status"
}

(set -e; play native "$native_display" "$work/native") &
native_pid=$!
pids+=($native_pid)
set +e
(set -e; play wine "$wine_display" "$work/wine")
wine_status=$?
wait "$native_pid"
native_status=$?
set -e
[ "$native_status" == 0 ] || { cat "$work/native/log" >&2; fail "the desktop game's run did not finish"; }
[ "$wine_status" == 0 ] || { cat "$work/wine/log" >&2; cat "$work/wine/stderr" >&2; fail "the Windows game's run did not finish"; }

wx= wy= ww= wh=
[ ! -f "$work/wine/geometry" ] || read -r wx wy ww wh <"$work/wine/geometry" || true
# The client area is 800x600 and the whole window is centred on the screen.
if [ -z "$ww" ]; then
  fail "the Windows game's window was never seen, so neither its size nor its place"
elif [[ "$((ww - (ww - 800) / 2 * 2))" == 800 && $((wh - 600)) -gt 0 &&
      $((2 * wx + ww - 1024)) -ge -1 && $((2 * wx + ww - 1024)) -le 1 &&
      $((2 * wy + wh - 768)) -ge -1 && $((2 * wy + wh - 768)) -le 1 ]]; then
  pass "the window \"Tolvane\" is 800x600 inside its frame, centred: $ww x $wh at $wx,$wy"
else
  fail "the window is $ww x $wh at $wx,$wy on a 1024x768 screen"
fi

# same NAME SIZE WHAT: the Windows build's frame NAME, of SIZE pixels, is
# the desktop's.
same() {
  local kind missing=
  [ -f "$work/native/$1.rgb" ] || missing="the desktop's"
  [ -f "$work/wine/$1.rgb" ] || missing+="${missing:+ and }the Windows game's"

  if [ -z "$missing" ] && cmp -s "$work/native/$1.rgb" "$work/wine/$1.rgb"; then
    pass "$3: the frame is the desktop's, byte for byte"
    return
  fi
  mkdir -p "$failures_dir"
  for kind in native wine; do
    [ ! -f "$work/$kind/$1.rgb" ] || convert -size "$2" -depth 8 "rgb:$work/$kind/$1.rgb" "$failures_dir/$1-$kind.png" || true
  done
  if [ -n "$missing" ]; then
    fail "$3: no frame was grabbed in $missing run"
  else
    fail "$3: the frame differs from the desktop's in $(cmp -l "$work/native/$1.rgb" "$work/wine/$1.rgb" | wc -l) bytes" \
      "(build-windows/failures/$1-*.png)"
  fi
}
same start 800x600 "the start frame"
same one 800x600 "a ball at rest"
# The count's corner of the eleven balls' frame: the balls lie on the floor.
for kind in native wine; do
  [ ! -f "$work/$kind/eleven.rgb" ] ||
    convert -size 800x600 -depth 8 "rgb:$work/$kind/eleven.rgb" -crop 64x48+0+0 -depth 8 "rgb:$work/$kind/count.rgb"
done
same count 64x48 "eleven balls, the count 11 in its corner"
if [ -f "$work/wine/clear.rgb" ] && cmp -s "$work/wine/start.rgb" "$work/wine/clear.rgb"; then
  pass "a right click clears the balls: the start frame again"
else
  fail "after a right click the frame is not the start frame"
fi
if [ -f "$work/wine/one.rgb" ] && ! cmp -s "$work/wine/start.rgb" "$work/wine/one.rgb"; then
  pass "a click drops a ball"
else
  fail "a click changed nothing"
fi
[ "$(cat "$work/wine/status" 2>/dev/null)" == 0 ] && pass "Escape ends with status 0" ||
  fail "after Escape the status is $(cat "$work/wine/status" 2>/dev/null)"

#----------------------------------------------------------------------------
# Ending: the close button, and a missing image
#----------------------------------------------------------------------------
export DISPLAY=$wine_display
cd "$game"
WINEDEBUG=$wine_errors wine tolvane.exe 2>"$work/close.stderr" &
pid=$!
pids+=($pid)
if window=$(timeout 60 xdotool search --sync --name '^Tolvane$' | head -n 1); then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Wine's close button, at the right of the caption it draws.
  xdotool mousemove --window "$window" $((WIDTH - 14)) 11 click 1
  if timeout 60 tail --pid="$pid" -f /dev/null; then
    wait "$pid" && status=0 || status=$?
    [ "$status" == 0 ] && pass "the close button ends with status 0" || fail "after the close button the status is $status"
  else
    fail "the close button did not end the game: $(evidence close "$pid")"
  fi
else
  fail "the game to close showed no window within a minute: $(evidence close "$pid")"
fi
kill -KILL "$pid" 2>/dev/null || true

#----------------------------------------------------------------------------
# Started in another folder: the files found beside the program, and a
# recording dropped onto it played
#----------------------------------------------------------------------------
elsewhere=$work/Elsewhere
mkdir -p "$elsewhere"
cp "$root/tests/replays/ten-thousand-frames.tolvane" "$elsewhere/long.tolvane"
# Its first two seconds, cut short after a checkpoint, to watch.
awk 'NR == 1 || $1 < 120' "$elsewhere/long.tolvane" >"$elsewhere/short.tolvane"
cd "$elsewhere"
said=$(wine "$game/tolvane.exe" --verify long.tolvane | tr -d '\r') && status=0 || status=$?
[[ "$status" == 0 && "$said" == *"every checkpoint matched"* ]] &&
  pass "started in another folder, it finds its files beside it and a recording named from there" ||
  fail "started in another folder: status $status, said: $said"
WINEDEBUG=$wine_errors wine "$game/tolvane.exe" "Z:$(echo "$elsewhere/short.tolvane" | tr / '\\')" >"$work/dropped.out" 2>&1 &
pid=$!
pids+=($pid)
if window=$(timeout 60 xdotool search --sync --name 'replay matched every checkpoint' | head -n 1); then
  pass "a recording dropped onto the program plays to its end: $(xdotool getwindowname "$window")"
  xdotool key Escape
else
  fail "a recording dropped onto the program: no window saying it matched within a minute: $(evidence dropped "$pid")"
  kill "$pid" 2>/dev/null || true
fi
timeout 60 tail --pid="$pid" -f /dev/null || fail "the dropped recording's game did not end after Escape"
cd "$game"

broken=$work/Broken
cp -r "$game" "$broken"
rm "$broken/images/ball.png"
want=$(cd "$broken" && SDL_VIDEODRIVER=x11 DISPLAY=$native_display "$native" 2>&1 >/dev/null) || true
want=${want//"$broken"/"Z:$(echo "$broken" | tr / '\\')"}
cd "$broken"
wine tolvane.exe 2>"$work/broken.stderr" &
pid=$!
pids+=($pid)
# The message box: a second window named Tolvane, of a message box's size
# (Wine makes a few windows of its own that come and go).
box=
for _ in $(seq 600); do
  for window in $(xdotool search --name '^Tolvane$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)" || continue
    ((WIDTH >= 150 && WIDTH < 800 && HEIGHT >= 60 && HEIGHT < 400)) && box="$window ($WIDTH x $HEIGHT)"
  done
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$box" ]; then
  pass "a missing image is shown in a message box: window $box"
  # Its OK button has the focus: Return closes it.
  for _ in $(seq 120); do
    kill -0 "$pid" 2>/dev/null || break
    xdotool key Return 2>/dev/null || true
    sleep 0.5
  done
else
  fail "a missing image showed no message box: $(evidence broken "$pid")"
fi
if timeout 60 tail --pid="$pid" -f /dev/null; then
  wait "$pid" && status=0 || status=$?
  got=$(tr -d '\r' <"$work/broken.stderr")
  [[ "$status" == 1 && "$got" == "$want" ]] && pass "a missing image ends with status 1 and the desktop's line: $got" ||
    fail "a missing image: status $status, said: $got (the desktop says: $want)"
else
  fail "the game did not end once the message box was closed: $(evidence broken "$pid")"
fi

# SDL's main shim would have left these beside the program.
for dir in "$game" "$broken"; do
  for file in stdout.txt stderr.txt; do
    [ ! -e "$dir/$file" ] || fail "$file was left in $(basename "$dir")"
  done
done

((failed == 0)) && echo "windows-test: all passed" || echo "windows-test: some FAILED" >&2
exit "$failed"
