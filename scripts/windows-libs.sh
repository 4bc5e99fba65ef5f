#!/usr/bin/env bash
# The C libraries of the Windows build, the desktop's own: Debian's sources
# of SDL 1.2, zlib, libpng and FreeType, fetched and unpacked as the page's
# are (debian-sources.sh), and cross-built static with mingw-w64 into
# PREFIX/{include,lib}.
#
# usage: scripts/windows-libs.sh DIR    (the Windows build calls it with
#                                        build-windows/libs)
#
# DIR keeps the source packages, the unpacked trees and the built prefix.
# Once PREFIX holds a build made by this very recipe, nothing is fetched or
# built again: the stamp is a hash of this file, of debian-sources.sh and of
# the toolchain file, so a change of the versions' rules, of a library's
# options or of the compilers rebuilds them all. DIR/prefix/VERSIONS names
# what was built.
set -euo pipefail
source "$(dirname "$0")/debian-sources.sh"

root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
dir=$(realpath -m "${1:?usage: scripts/windows-libs.sh DIR}")
prefix=$dir/prefix
stamp=$(cat "$0" "$(dirname "$0")/debian-sources.sh" "$toolchain" | sha256sum | cut -d' ' -f1)
if [[ -f "$prefix/STAMP" && "$(cat "$prefix/STAMP")" == "$stamp" ]]; then
  exit 0
fi

# Debian source package -> the library it holds.
packages=(libsdl1.2 zlib libpng1.6 freetype)
jobs=${TOLVANE_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
started=$SECONDS
say() { echo "windows-libs: $*"; }

# Fetched and unpacked from scratch.
rm -rf "$prefix"
mkdir -p "$prefix"
debian_sources windows-libs "$dir" "${packages[@]}"

#----------------------------------------------------------------------------
# Building, with mingw-w64
#----------------------------------------------------------------------------
# The compilers of the toolchain file: the POSIX thread model's.
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib RC=$host-windres
export CFLAGS="-O2"
log=$dir/build.log
: > "$log"
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; echo "windows-libs: failed: $*" >&2; return 1; }; }

# SDL 1.2 with its defaults for Windows: the GDI video driver (windib, the
# default) and DirectX's, and every other subsystem, since the game starts
# them all and SDL refuses that when one is compiled out. Static only, so
# that the .exe needs no SDL.dll; SDLmain is built but the game does not
# link it (src/platform/windows/entry.cpp).
say "building SDL"
(cd "${tree[libsdl1.2]}" && run ./configure --host=$host --prefix="$prefix" \
   --disable-shared --enable-static &&
 run make -j"$jobs" && run make install)

# zlib by its own script: Debian's tarball lacks the win32/ that its CMake
# file wants.
say "building zlib"
(cd "${tree[zlib]}" && CHOST=$host run ./configure --static --prefix="$prefix" &&
 run make -j"$jobs" libz.a && run make install)

say "building libpng"
(mkdir -p "$dir/build/libpng" && cd "$dir/build/libpng" &&
 run cmake "${tree[libpng1.6]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
   -DCMAKE_INSTALL_PREFIX="$prefix" \
   -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
   -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
 run cmake --build . -j"$jobs" && run cmake --install .)

# FreeType as the page's build configures it: Debian's options for the
# desktop's libfreetype6 on the zlib above, less the libraries the game's
# font never needs (bzip2, Brotli, colour emoji, shaping).
say "building FreeType"
(mkdir -p "$dir/build/freetype" && cd "$dir/build/freetype" &&
 run cmake "${tree[freetype]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
   -DCMAKE_INSTALL_PREFIX="$prefix" \
   -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
   -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
   -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
 run cmake --build . -j"$jobs" && run cmake --install .)

for package in "${packages[@]}"; do echo "$package ${version[$package]}"; done > "$prefix/VERSIONS"
echo "$stamp" > "$prefix/STAMP"
say "built in $((SECONDS - started)) s into $prefix"
