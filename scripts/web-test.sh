#!/usr/bin/env bash
# The browser build's tests: tests the service worker under node
# (tests/web/service-worker.test.mjs), builds the page and the determinism
# scene with emscripten, grabs the desktop program's frames for the same input
# under Xvfb (tests/web/native-frame.sh, alongside), runs the native proofs of
# the page's image loader and text renderer (tests/web/libraries_test.cpp),
# the contact kernel's cases in WebAssembly under node, runs
# tests/web/page.test.mjs in headless Chromium and then in headless Firefox
# ESR, and tests/web/webkit.test.mjs in WebKitGTK's MiniBrowser on a
# private Xvfb. A failing frame comparison leaves both
# pictures in build-web/failures/. The web build's C libraries are fetched and
# built once (scripts/web-libs.sh), then reused.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/environment.sh
test_environment
source scripts/xvfb.sh

scripts/setup.sh --tests
status=0
# The service worker's handling of pages and builds, in node alone: first,
# since it needs no build and no browser.
node --test tests/web/service-worker.test.mjs || status=$?
scripts/web.sh build
NODE_PATH=${NODE_PATH:-/usr/share/nodejs} cmake --build build-web -j "$(nproc)" \
  --target tolvane_golden tolvane_kernel_test

work=$(mktemp -d)
native_pid=
xvfb_pid=
cleanup() {
  if [ -n "$native_pid" ]; then kill "$native_pid" 2>/dev/null || true; wait "$native_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/native"
tests/web/native-frame.sh "$work/native" >"$work/native.log" 2>&1 &
native_pid=$!
# The browser's image loader and text renderer against SDL_image and SDL_ttf,
# built natively in the desktop tree that setup.sh made.
ctest --preset default -L '^web$' --output-on-failure || status=$?
# The contact kernel's cases on the browser's kernels (WebAssembly SIMD).
node build-web/web/tolvane_kernel_test.js || status=$?
# Bounded: a page test that left a server listening would keep node running.
# The engines one after the other, so that the checks of frames kept at their
# pace never share the processors with another browser.
TOLVANE_NATIVE_FRAMES=$work/native timeout -k 10 2400 node --test tests/web/page.test.mjs || status=$?
# WebKit's MiniBrowser (tests/web/webkit.test.mjs), last: it draws on an X
# display, a server of its own.
scripts/setup.sh --webkit
if private_xvfb web-test "$work/xvfb"; then
  DISPLAY=$xvfb_display TOLVANE_NATIVE_FRAMES=$work/native timeout -k 10 900 node --test tests/web/webkit.test.mjs ||
    status=$?
else
  status=1
fi
native_status=0
wait "$native_pid" || native_status=$?
native_pid=
if [ "$native_status" -ne 0 ]; then
  cat "$work/native.log" >&2
  echo "web-test: grabbing the desktop frame failed ($native_status)" >&2
  status=1
fi
exit "$status"
