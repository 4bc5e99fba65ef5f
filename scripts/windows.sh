#!/usr/bin/env bash
# Tolvane for Windows: sets up what is missing (mingw-w64 and Wine), builds
# the C libraries once and the game, cross-compiled into a static
# tolvane.exe, and writes build-windows/tolvane-windows-x86_64.zip: the
# program, its images and font, the licences and a README for a Windows
# user. Without an argument it then plays the unpacked zip under Wine.
#
# usage: scripts/windows.sh          set up, build and play under Wine
#        scripts/windows.sh build    set up and build the zip only
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
zip=build-windows/tolvane-windows-x86_64.zip
echo "windows: the game is in $zip"
[[ "${1:-}" == build ]] && exit 0

# Wine in a prefix of its own in the build tree, made on the first run
# (about ten seconds); its .NET and web engines are never asked for.
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="
[[ -f "$WINEPREFIX/system.reg" ]] || wine wineboot --init >/dev/null 2>&1
play=build-windows/play
rm -rf "$play"
mkdir -p "$play"
(cd "$play" && cmake -E tar xf "../$(basename "$zip")")
echo "windows: playing $play/tolvane.exe under Wine"
cd "$play"
exec wine tolvane.exe
