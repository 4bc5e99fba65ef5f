#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the in-process suites on
# SDL's dummy video driver and the end-to-end suite under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests

jobs=$(nproc)
ctest --test-dir build -j "$jobs" --output-on-failure

# The same clicks must give the same floats without optimisation too.
cmake -S . -B build-O0 -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-O0 -j "$jobs" --target collision_test
ctest --test-dir build-O0 -R Determinism --output-on-failure
