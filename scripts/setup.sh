#!/usr/bin/env bash
# Installs what Tolvane needs to build (and, with --tests, to test), then
# builds it into build/. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(libgtest-dev xvfb xdotool libx11-dev libxfixes-dev)
  # The second runtime the suites run on, and what the install tests use:
  # the desktop entry's validator and dpkg-shlibdeps for the .deb's Depends.
  packages+=(libsdl1.2-compat desktop-file-utils dpkg-dev)
  # The package's checks: lintian, the AppStream validator, and groff and
  # man for the manual page.
  packages+=(lintian appstream groff man-db)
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
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
