#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the in-process suites on
# SDL's dummy video driver and the end-to-end suite under Xvfb, each on both
# SDL 1.2 runtimes; the install and package tests; and the suites again under
# the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

jobs=$(nproc)
# Every suite on the classic SDL 1.2 library, then all of them but the install
# tests again on the SDL 1.2 compatibility layer over SDL2, which newer
# distributions ship in its place. Debian 12 keeps the layer in a directory of
# its own, chosen with LD_LIBRARY_PATH; TOLVANE_EXPECT_SDL lets a test check
# that each pass really runs on the library it is meant for. Installing does
# not depend on the library, so the tests labelled `install` run once; so does
# the `soak`, over a minute of frames (stress_test checks memory on both).
library_file() { dpkg -L "$1" | grep '/libSDL-1\.2\.so\.0$'; }
classic_sdl=$(library_file libsdl1.2debian)
compat_sdl=$(library_file libsdl1.2-compat)
TOLVANE_EXPECT_SDL=$classic_sdl ctest --test-dir build -j "$jobs" --output-on-failure
echo "test: again on the SDL 1.2 compatibility layer ($compat_sdl)"
LD_LIBRARY_PATH="$(dirname "$compat_sdl")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" TOLVANE_EXPECT_SDL=$compat_sdl \
  ctest --test-dir build -j "$jobs" --output-on-failure -LE '^(install|soak)$'

# The same clicks must give the same floats without optimisation too.
cmake -S . -B build-O0 -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-O0 -j "$jobs" --target collision_test
ctest --test-dir build-O0 -R Determinism --output-on-failure

# Under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan): every
# in-process suite but the soak (minutes there), and the end-to-end suite with
# the real program. A sanitizer report ends its process with status 23, which
# fails the test it happens in. Only the targets run here are built; ctest
# lists the others as <target>_NOT_BUILT, left out below.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs" --target tolvane ball_test loop_test collision_test text_test fps_test \
  broad_phase_test stress_test e2e_test
ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE '^soak$' -E '_NOT_BUILT$'

# The browser build: golden hash in WebAssembly and the page in headless Chromium.
bash scripts/web-test.sh
