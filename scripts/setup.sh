#!/usr/bin/env bash
# Installs what Tolvane needs to build (and, with --tests, to test), then
# builds the game (with --tests, everything) into build/. Safe to run again:
# it installs only what is missing.
#
#   --tests      every test's tools as well: the desktop suites', the
#                package checks', and the browser build's (emscripten,
#                chromium, firefox-esr and the page tests' node modules,
#                from tests/web/package-lock.json)
#   --webkit     only WebKitGTK's WebDriver and its MiniBrowser, and the X
#                server they run on, for the page tests' WebKit run, which
#                the test command leaves out; builds nothing
#   --web        only what the browser build needs (emscripten, and dpkg-dev
#                to unpack the Debian sources of its C libraries); builds
#                nothing
#   --windows    only what the Windows build needs (mingw-w64 and Wine, and
#                dpkg-dev for the Debian sources); builds nothing
#   --windows-tests  that, and what its tests need: the X server, the input
#                and grabbing tools, and the desktop game, built into build/,
#                whose frames the Windows build's must equal
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
# The game links Xlib itself, to give its window the icon task bars read.
packages=(g++ cmake make pkg-config libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libx11-dev)
if [[ "$mode" == --tests ]]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool libxfixes-dev)
  # The no-display test reads what the game leaves on a terminal's screen.
  packages+=(tmux)
  # The second runtime the suites run on, and what the install tests use:
  # the desktop entry's validator and dpkg-shlibdeps for the .deb's Depends.
  packages+=(libsdl1.2-compat desktop-file-utils dpkg-dev)
  # Mesa's OpenGL driver, which the layer draws through: the sanitizer
  # stage on the layer keeps it loaded to the end.
  packages+=(libglx-mesa0 libgl1-mesa-dri)
  # The native proofs of the page's image loader and text renderer build
  # them on the desktop's libpng and FreeType.
  packages+=(libpng-dev libfreetype-dev)
  # The package's checks: lintian, the AppStream validator, and groff and
  # man for the manual page.
  packages+=(lintian appstream groff man-db)
  # The asset loaders' fuzz targets: clang and its libFuzzer, which is in
  # libclang-rt-dev, a package clang only recommends.
  packages+=(clang libclang-rt-dev)
  # Their seed corpus replayed under valgrind, and the crafted fonts in it,
  # which tests/fuzz/make-seeds.py makes with fontTools.
  packages+=(valgrind python3-fonttools)
  # The benchmark's plot in docs/performance.md (scripts/bench-plot.py).
  packages+=(python3-matplotlib)
fi
if [[ "$mode" == --web ]]; then
  packages=(cmake make dpkg-dev)
fi
if [[ "$mode" == --webkit ]]; then
  # WebKitGTK's MiniBrowser, driven by webkit2gtk-driver's WebKitWebDriver.
  packages=(webkit2gtk-driver xvfb)
fi
if [[ "$mode" == --windows || "$mode" == --windows-tests ]]; then
  # Debian's mingw-w64 (g++ 12, the desktop's compiler) builds the game and
  # its C libraries (scripts/windows-libs.sh); wine64 runs 64-bit programs.
  # python3 makes the .exe's icon.
  windows=(g++-mingw-w64-x86-64 wine64 cmake make dpkg-dev python3)
  if [[ "$mode" == --windows ]]; then
    packages=("${windows[@]}")
  else
    packages+=("${windows[@]}" xvfb xdotool imagemagick)
  fi
fi
if [[ "$mode" == --web || "$mode" == --tests ]]; then
  # Debian's own emscripten, which builds the page and its C libraries
  # (scripts/web-libs.sh); python3 serves the page, and its fontTools cuts
  # the page's font down (cmake/page_font.cmake).
  packages+=(emscripten python3 python3-fonttools)
fi
if [[ "$mode" == --tests ]]; then
  # The page runs in Debian's chromium and firefox-esr; the desktop frame is
  # grabbed with import.
  packages+=(chromium firefox-esr imagemagick)
  # node and npm only when missing: a node from elsewhere stays in charge.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y "${missing[@]}"
fi

[[ "$mode" == --web || "$mode" == --windows || "$mode" == --webkit ]] && exit 0
if [[ "$mode" == --tests ]]; then
  # Exactly the locked versions; puppeteer-core downloads no browser.
  (cd tests/web && npm ci --no-audit --no-fund)
fi

cmake --preset default >/dev/null
if [[ "$mode" == --tests ]]; then
  cmake --build --preset default -j "$(nproc)"
elif [[ "$mode" == --windows-tests ]]; then
  # Only the game, whose frames are the reference.
  cmake --build --preset default -j "$(nproc)" --target tolvane
else
  # Only the game: a new player should not wait for the suites.
  cmake --build --preset default -j "$(nproc)" --target tolvane
fi
