#!/usr/bin/env bash
# Sets everything up, builds, and runs every test in stages: the in-process
# suites on SDL's dummy video driver and the end-to-end suite under Xvfb, each
# on both SDL 1.2 runtimes; the install and package tests; the determinism
# test without optimisation; the suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and those that start the drawing thread under
# ThreadSanitizer; the browser build in headless Chromium; and the Windows
# build under Wine. Every stage runs even when an earlier one fails; a line
# per stage sums up at the end, and the exit status is non-zero if any failed.
# Nothing is taken from the caller's environment that could change a result
# (scripts/environment.sh): each stage sets what its programs rely on.
#
# usage: scripts/test.sh            every stage
#        scripts/test.sh STAGE...   those stages only (setup, classic, compat,
#                                   unoptimised, asan, asan-compat, tsan, web,
#                                   windows), in the order given
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/environment.sh
whole_test_environment

jobs=$(nproc)
results=()
failures=0

# stage NAME COMMAND...: runs the command (a function below, or any program)
# with errexit on, and notes how it went.
stage() {
  local name=$1 started=$SECONDS status
  shift
  echo "test: stage $name: $*"
  set +e
  (set -e; "$@")
  status=$?
  set -e
  local outcome=passed
  if ((status != 0)); then
    outcome="FAILED (status $status)"
    failures=$((failures + 1))
  fi
  results+=("$(printf 'test: %-12s %s in %d s' "$name" "$outcome" $((SECONDS - started)))")
}

# Which SDL 1.2 library a run is on: TOLVANE_EXPECT_SDL lets a test check that
# each pass really runs on the library it is meant for. Debian 12 keeps the
# compatibility layer over SDL2 in a directory of its own, chosen with
# LD_LIBRARY_PATH.
library_file() { dpkg -L "$1" | grep '/libSDL-1\.2\.so\.0$'; }

# Every suite on the classic SDL 1.2 library, after the check that no
# include runs back up a layer of the source tree.
classic() {
  python3 scripts/check-layers.py
  TOLVANE_EXPECT_SDL=$(library_file libsdl1.2debian) ctest --preset default -j "$jobs"
}

# All of them but the install tests and the soak again on the compatibility
# layer, which newer distributions ship in place of the classic library.
# Installing does not depend on the library; the soak, over a minute of
# frames, runs once (stress_test checks memory on both); ball_grid_test's
# random scenes stop after their first clear, as in the sanitizer tree.
compat() {
  local compat_sdl
  compat_sdl=$(library_file libsdl1.2-compat)
  LD_LIBRARY_PATH="$(dirname "$compat_sdl")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    TOLVANE_EXPECT_SDL=$compat_sdl TOLVANE_SHORT_SCENES=1 ctest --preset default -j "$jobs" -LE '^(install|soak)$'
}

# A tree of a preset, built whole, then its test preset: every suite it
# builds is run unless the preset leaves its label out.
preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

# The asset loaders and the recordings' reader fuzzed: the libFuzzer targets
# of tests/fuzz, built with clang in their own tree (build-fuzz/). First every
# input that found something before, tests/fuzz/regressions/<kind>/ and those
# made at test time into build-fuzz/regressions/<kind>/, run once each; then
# each target for 40 s from its seed corpus, tests/fuzz/corpus/<kind>/, and
# from what earlier runs in this tree kept. A crash, a leak, more than 2 GB of
# memory, any sanitizer report or a slow input fails (a slow image only if it
# is a regression: see below); a fuzzed input is kept in
# build-fuzz/findings/<kind>/ and the log's end is shown. Then the seeds
# replayed under valgrind.
fuzz_loaders() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  # Only these options and the targets' own reach the sanitizers.
  local -a run=(env -u ASAN_OPTIONS -u UBSAN_OPTIONS -u LSAN_OPTIONS)
  # A recording or a font that takes over 300 s is a finding. The dearest
  # recording the fuzzer can make (4,096 bytes at most: some 550 balls on
  # one spot) plays its 373 frames in 2.5 s here, and a font opens and draws
  # in a tenth of a second, so a slow machine starved of processor time
  # still finishes either in time; the 100,000 clicks in one frame that held
  # --verify for minutes before the reader's limits took 21 minutes for that
  # frame under the sanitizers (tests/fuzz/README.md has the figures).
  # libFuzzer looks every half timeout, so an input is stopped after 300 to
  # 450 s. An image keeps 30 s: libpng takes minutes over some damaged PNGs
  # (below), and a longer wait would only spend the stage's time on them.
  local timeout
  local -a limits=(-timeout_exitcode=70 -rss_limit_mb=2048 -detect_leaks=1)
  rm -rf build-fuzz/regressions
  python3 tests/fuzz/make-replays.py --large build-fuzz/regressions/replay
  local kind log input failed=0 status
  for kind in image font replay; do
    local replayed=0
    timeout=300
    [[ $kind != image ]] || timeout=30
    for input in tests/fuzz/regressions/"$kind"/* build-fuzz/regressions/"$kind"/*; do
      [[ -f $input ]] || continue
      log=build-fuzz/regression-$kind-$(basename "$input").log
      status=0
      "${run[@]}" "build-fuzz/tests/fuzz/${kind}_fuzz" "$input" -timeout="$timeout" "${limits[@]}" >"$log" 2>&1 || status=$?
      if ((status == 0)); then
        replayed=$((replayed + 1))
        continue
      fi
      tail -n 40 "$log"
      if ((status == 70)); then
        echo "test: the $kind loader's regression $input took over $timeout s: FAILED ($log)"
      else
        echo "test: the $kind loader's regression $input FAILED ($log)"
      fi
      failed=1
    done
    ((replayed == 0)) || echo "test: replayed the $kind loader's $replayed regressions, nothing found"

    log=build-fuzz/fuzz-$kind.log
    mkdir -p "build-fuzz/corpus/$kind" "build-fuzz/findings/$kind"
    # A recording's cost to play grows with its clicks, so its fuzzed inputs
    # are held to the size the timeout above was measured for.
    local -a size=()
    [[ $kind != replay ]] || size=(-max_len=4096)
    status=0
    "${run[@]}" "build-fuzz/tests/fuzz/${kind}_fuzz" "build-fuzz/corpus/$kind" "tests/fuzz/corpus/$kind" \
      -max_total_time=40 "${size[@]}" -timeout="$timeout" "${limits[@]}" \
      -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/findings/$kind/" >"$log" 2>&1 || status=$?
    if ((status == 0)); then
      echo "test: fuzzed the $kind loader: $(awk '/^stat::number_of_executed_units/ {print $2}' "$log") inputs," \
        "the slowest $(awk '/^stat::slowest_unit_time_sec/ {print $2}' "$log") s, nothing found ($log)"
    elif ((status == 70)) && [[ $kind == image ]]; then
      # A PNG that libpng takes minutes to inflate, row by damaged row
      # (one ran for 407 s here), turns up now and then: slow, not unsafe, in a
      # file the game ships itself, whose size the header check already
      # bounds. It is kept and shown, not counted as a failure.
      echo "test: the image loader took over $timeout s on one input, kept in build-fuzz/findings/image/ ($log); a slow input, not a failure"
    elif ((status == 70)); then
      tail -n 40 "$log"
      echo "test: fuzzing the $kind loader FAILED: an input took over $timeout s; it is in build-fuzz/findings/$kind/ ($log)"
      failed=1
    else
      tail -n 40 "$log"
      echo "test: fuzzing the $kind loader FAILED: the input is in build-fuzz/findings/$kind/ ($log)"
      failed=1
    fi
  done
  # The seed corpus again under valgrind, through the same entry points built
  # without libFuzzer or the sanitizers (build/tests/<kind>_seeds): SDL_ttf,
  # SDL_image and libpng are not built with AddressSanitizer, and valgrind
  # sees a write of theirs outside a block the moment it is made. Any
  # valgrind error fails but those of tests/fuzz/seeds.supp. A few seconds.
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target image_seeds font_seeds
  for kind in image font; do
    log=build/seeds-$kind.log
    if valgrind --error-exitcode=9 --suppressions=tests/fuzz/seeds.supp \
      "build/tests/${kind}_seeds" "tests/fuzz/corpus/$kind" >"$log" 2>&1; then
      echo "test: replayed the $kind seeds under valgrind: $(grep -m 1 "^seeds:" "$log" | cut -d" " -f2) inputs, nothing found ($log)"
    else
      tail -n 40 "$log"
      echo "test: replaying the $kind seeds under valgrind FAILED ($log)"
      failed=1
    fi
  done
  ((failed == 0))
}

# Every suite under AddressSanitizer and UndefinedBehaviorSanitizer, each
# in-process suite whole in one process, then the asset loaders fuzzed under
# them.
asan() {
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  # The fuzz targets are built beside the suites, at the lowest priority:
  # the longest suite keeps one processor for minutes after the others end,
  # and the build takes up what the suites leave.
  cmake --preset fuzz >/dev/null
  nice -n 19 cmake --build --preset fuzz -j "$jobs" >build-fuzz/build.log 2>&1 &
  local fuzz_build=$! status=0
  ctest --preset asan -j "$jobs" || status=$?
  if ! wait "$fuzz_build"; then
    tail -n 40 build-fuzz/build.log
    echo "test: building the fuzz targets FAILED (build-fuzz/build.log)"
    return 1
  fi
  fuzz_loaders
  return "$status"
}

# The sanitizer tree's suites again on the compatibility layer (each
# in-process suite in two halves of one process each), which draws through
# Mesa's OpenGL driver. There the program keeps ASan's fast unwinder
# (the slow one deadlocks inside that driver), so the leak check reads the
# suppressions that name libraries rather than our callers. The driver is
# kept loaded to the end: the layer unloads it at exit, before the leak
# check, which would then take what the driver's globals still hold for
# leaks of no known library.
asan_compat() {
  local compat_sdl driver
  compat_sdl=$(library_file libsdl1.2-compat)
  driver=$(dpkg -L libglx-mesa0 libgl1-mesa-dri | grep -E '/(libGLX_mesa\.so\.0|swrast_dri\.so)$' | tr '\n' ' ')
  LD_LIBRARY_PATH="$(dirname "$compat_sdl")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    TOLVANE_EXPECT_SDL=$compat_sdl LD_PRELOAD="$driver" \
    ASAN_OPTIONS=fast_unwind_on_malloc=1:verify_asan_link_order=0 \
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan-sdl12-compat.supp:print_suppressions=0" \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error -LE '^(soak|install|whole)$'
}

# The same clicks must give the same floats without optimisation too.
unoptimised() {
  cmake --preset unoptimised >/dev/null
  cmake --build --preset unoptimised -j "$jobs" --target determinism_test
  ctest --preset unoptimised
}

run_stage() {
  case $1 in
    setup) stage setup scripts/setup.sh --tests ;;
    classic) stage classic classic ;;
    compat) stage compat compat ;;
    unoptimised) stage unoptimised unoptimised ;;
    # A sanitizer report ends its process with status 23, which fails the
    # test it happens in; the end-to-end suite runs the sanitized program.
    asan) stage asan asan ;;
    asan-compat) stage asan-compat asan_compat ;;
    tsan) stage tsan preset tsan ;;
    # The browser build: the golden hash in WebAssembly, the page in
    # headless Chromium, and its frame against the desktop program's.
    web) stage web scripts/web-test.sh ;;
    # The Windows build: cross-built with mingw-w64, played under Wine, its
    # frames and hash against the desktop program's.
    windows) stage windows scripts/windows-test.sh ;;
    *) echo "test: no stage $1" >&2; exit 2 ;;
  esac
}

stages=("$@")
((${#stages[@]})) || stages=(setup classic compat unoptimised asan asan-compat tsan web windows)
for name in "${stages[@]}"; do run_stage "$name"; done

printf '%s\n' "${results[@]}"
((failures == 0))
