#!/usr/bin/env bash
# Tolvane in a web browser: sets up what is missing, builds the game with
# emscripten into build-web/site/ (index.html and every file it needs, ready
# for any static host) and serves that on http://127.0.0.1:8000/ only.
#
# usage: scripts/web.sh          set up, build and serve until interrupted
#        scripts/web.sh build    set up and build only
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --web
# Debian's emcc finds its node modules (acorn) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
echo "web: the page is in build-web/site/; a host that compresses its files (gzip, Brotli) sends it in two fifths of the bytes"
[[ "${1:-}" == build ]] && exit 0

echo "web: playing at http://127.0.0.1:8000/ (Ctrl+C stops)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000
