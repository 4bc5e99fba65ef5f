#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the in-process suites on
# SDL's dummy video driver and the end-to-end suite under Xvfb, each on both
# SDL 1.2 runtimes; the install and package tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

jobs=$(nproc)
# Every suite on the classic SDL 1.2 library, then all of them but the install
# tests again on the SDL 1.2 compatibility layer over SDL2, which newer
# distributions ship in its place. Debian 12 keeps the layer in a directory of
# its own, chosen with LD_LIBRARY_PATH; TOLVANE_EXPECT_SDL lets a test check
# that each pass really runs on the library it is meant for. Installing does
# not depend on the library, so the tests labelled `install` run once.
library_file() { dpkg -L "$1" | grep '/libSDL-1\.2\.so\.0$'; }
classic_sdl=$(library_file libsdl1.2debian)
compat_sdl=$(library_file libsdl1.2-compat)
TOLVANE_EXPECT_SDL=$classic_sdl ctest --test-dir build -j "$jobs" --output-on-failure
echo "test: again on the SDL 1.2 compatibility layer ($compat_sdl)"
LD_LIBRARY_PATH="$(dirname "$compat_sdl")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" TOLVANE_EXPECT_SDL=$compat_sdl \
  ctest --test-dir build -j "$jobs" --output-on-failure -LE '^install$'

# The same clicks must give the same floats without optimisation too.
cmake -S . -B build-O0 -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-O0 -j "$jobs" --target collision_test
ctest --test-dir build-O0 -R Determinism --output-on-failure
