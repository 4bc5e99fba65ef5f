#!/usr/bin/env bash
# Measures the real program's frame pacing: runs it under a private Xvfb for a
# few seconds with shared/frame_probe.c preloaded, then reports the frame
# period after the start-up catch-up (mean, standard deviation, min, max) and
# the process's CPU use. The program itself is not changed.
#
# usage: scripts/measure-frames.sh [program] [seconds]
#   program  default build/src/tolvane, relative to the repository root
#   seconds  how long to let it run, default 8 (at least 3)
# environment:
#   BALLS=n    first drop n balls from ten spots across the window, let them
#              fall for two seconds, and measure the frames after that
#   CPUS=list  run the program alone under `taskset -c list`, e.g. CPUS=0 to
#              pin it to one processor
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/src/tolvane}
seconds=${2:-8}
[ -x "$program" ] || { echo "measure-frames: no program at $program (build it first)" >&2; exit 2; }
[ "$seconds" -ge 3 ] 2>/dev/null || { echo "measure-frames: seconds must be a whole number >= 3" >&2; exit 2; }
balls=${BALLS:-0}
[ "$balls" -ge 0 ] 2>/dev/null || { echo "measure-frames: BALLS must be a whole number" >&2; exit 2; }
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
for tool in Xvfb xdotool cmake awk ${CPUS:+taskset}; do
  command -v "$tool" >/dev/null || { echo "measure-frames: $tool is not installed" >&2; exit 2; }
done

source scripts/xvfb-session.sh

# The probe is a target of the build, always built without sanitizers.
cmake --build build --target frame_probe >/dev/null
probe=$PWD/build/frame-probe.so

start_xvfb measure-frames

ticks_per_second=$(getconf CLK_TCK)
# utime + stime, in clock ticks; fields counted after the ")" that ends comm.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
now_ns() { date +%s%N; }

# No sound card here: the dummy audio driver lets SDL_Init start every
# subsystem as it would on a desktop.
started_ns=$(now_ns)
# The probe writes each flip as it comes, so that the frames before the
# measuring can be told from those in it.
SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy FRAME_PROBE_OUT="$work/flips" FRAME_PROBE_LIVE=1 \
  LD_PRELOAD="$probe" "${pin[@]}" "$program" >"$work/program.log" 2>&1 &
program_pid=$!

# The balls, a few milliseconds apart so that none is lost from SDL's queue.
from=0
if [ "$balls" -gt 0 ]; then
  window=$(timeout 10 xdotool search --sync --name '^Tolvane$' | head -n 1) || {
    cat "$work/program.log" >&2; echo "measure-frames: no Tolvane window appeared" >&2; exit 1; }
  sleep 1
  for spot in $(seq 0 9); do
    count=$(( balls / 10 + (spot < balls % 10 ? 1 : 0) ))
    [ "$count" -gt 0 ] || continue
    xdotool mousemove --window "$window" $((60 + 75 * spot)) $((100 + 30 * (spot % 4))) \
      click --repeat "$count" --delay 3 1
  done
  sleep 2
  from=$(wc -l <"$work/flips")
fi

# CPU is sampled over the last seconds of the run, once the catch-up is over.
sleep 2
kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; echo "measure-frames: the program ended early" >&2; exit 1; }
cpu_a=$(cpu_ticks "$program_pid"); at_a=$(now_ns)
sleep $((seconds - 2))
cpu_b=$(cpu_ticks "$program_pid"); at_b=$(now_ns)

# Escape, as a user would quit; SIGTERM, which SDL turns into a quit event,
# if the key does not arrive.
window=$(xdotool search --name '^Tolvane$' 2>/dev/null | head -n 1 || true)
if [ -n "$window" ]; then
  xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
fi
for _ in $(seq 30); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
stopped_by=Escape
if kill -0 "$program_pid" 2>/dev/null; then
  stopped_by=SIGTERM
  kill -TERM "$program_pid"
  for _ in $(seq 30); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
fi
status=0
wait "$program_pid" || status=$?
program_pid=
[ -s "$work/flips" ] || { cat "$work/program.log" >&2; echo "measure-frames: no frames recorded (exit status $status)" >&2; exit 1; }

echo "program:  ${pin[*]:+${pin[*]} }$program, ${seconds} s under Xvfb $DISPLAY${BALLS:+ after $balls balls}, stopped by $stopped_by, exit status $status"
awk -v cpu_ticks=$((cpu_b - cpu_a)) -v hz="$ticks_per_second" -v wall_ns=$((at_b - at_a)) \
    -v first_ns="$started_ns" -v from="$from" '
  # One line per flip: microseconds, sleeps and ms asked since the previous flip.
  { us[NR] = $1; sleeps[NR] = $2; asked[NR] = $3 }
  END {
    frames = NR
    # The catch-up ends when the pacing first sleeps; the period holding that
    # first, partial sleep is a transition, so the steady state starts after it.
    # With balls dropped, the frames after the drop are measured instead.
    first_sleep = 0
    if (from > 0) {
      first_sleep = from
    } else {
      for (i = 2; i <= frames; i++) if (sleeps[i] > 0) { first_sleep = i; break }
    }
    if (first_sleep == 0 || frames - first_sleep < 10) {
      print "frames:   " frames ", the pacing never caught up: no steady state to measure"
      exit 1
    }
    if (from > 0) {
      printf "measured: the %d frames from %.1f s after the first flip\n", frames - from, (us[from] - us[1]) / 1e6
    } else {
      printf "catch-up: %d unpaced frames in %.1f ms after the first flip\n",
             first_sleep - 2, (us[first_sleep - 1] - us[1]) / 1000
    }
    n = 0; sum = 0; sumsq = 0; min = 1e18; max = 0; slept = 0; asked_ms = 0
    for (i = first_sleep + 1; i <= frames; i++) {
      p = (us[i] - us[i - 1]) / 1000
      n++; sum += p; sumsq += p * p; period[n] = p
      if (p < min) min = p
      if (p > max) max = p
      slept += sleeps[i]; asked_ms += asked[i]
    }
    mean = sum / n
    var = sumsq / n - mean * mean
    if (var < 0) var = 0
    printf "period:   mean %.3f ms, sd %.3f ms, min %.3f ms, max %.3f ms over %d frames (%.2f frames/s)\n",
           mean, sqrt(var), min, max, n, 1000 / mean
    # The 95th percentile, by nearest rank.
    for (i = 2; i <= n; i++) {
      v = period[i]
      for (j = i - 1; j >= 1 && period[j] > v; j--) period[j + 1] = period[j]
      period[j + 1] = v
    }
    rank = int(0.95 * n); if (rank < 0.95 * n) rank++
    printf "p95:      %.3f ms, median %.3f ms\n", period[rank], period[int((n + 1) / 2)]
    printf "sleeps:   %d calls, %.2f ms asked per frame on average\n", slept, asked_ms / n
    printf "cpu:      %.1f%% of one core over the last %.1f s\n",
           100 * cpu_ticks / hz / (wall_ns / 1e9), wall_ns / 1e9
  }' "$work/flips"
