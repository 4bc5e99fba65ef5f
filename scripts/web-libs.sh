#!/usr/bin/env bash
# The C libraries the page is built on, the desktop's own: Debian's sources of
# SDL 1.2, zlib, libpng and FreeType, fetched with apt-get source through a
# private source list (the machine's apt setup is left alone), unpacked with
# Debian's patches and built with emscripten into PREFIX/{include,lib}.
#
# usage: scripts/web-libs.sh DIR     (the page's build calls it with
#                                     build-web/libs)
#
# DIR keeps the source packages, the unpacked trees and the built prefix.
# Once PREFIX holds a build made by this very script, nothing is fetched or
# built again: the stamp is a hash of this file and of debian-sources.sh, so
# a change of the versions' rules or of a library's options rebuilds them
# all. DIR/prefix/VERSIONS names what was built.
set -euo pipefail
source "$(dirname "$0")/debian-sources.sh"

dir=$(realpath -m "${1:?usage: scripts/web-libs.sh DIR}")
prefix=$dir/prefix
stamp=$(cat "$0" "$(dirname "$0")/debian-sources.sh" | sha256sum | cut -d' ' -f1)
if [[ -f "$prefix/STAMP" && "$(cat "$prefix/STAMP")" == "$stamp" ]]; then
  exit 0
fi

# Debian source package -> the library it holds.
packages=(libsdl1.2 zlib libpng1.6 freetype)
jobs=${TOLVANE_JOBS:-2}
started=$SECONDS
say() { echo "web-libs: $*"; }

# Fetched and unpacked from scratch.
rm -rf "$prefix"
mkdir -p "$prefix"
debian_sources web-libs "$dir" "${packages[@]}"

#----------------------------------------------------------------------------
# Building, with emscripten
#----------------------------------------------------------------------------
export CFLAGS="-O2"
log=$dir/build.log
: > "$log"
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; echo "web-libs: failed: $*" >&2; return 1; }; }

# SDL 1.2 with its dummy video driver: the screen is a buffer in the
# program's memory, which the page's canvas shows. Audio, joystick and
# CD-ROM stay in, on their dummy drivers, because the game starts every
# subsystem and SDL refuses that when one is compiled out. No threads: the
# page runs on one.
# For a Linux host, configure picks the Linux joystick and CD-ROM backends,
# which need kernel headers the browser has not. Their dummy backends (no
# joystick, no drive) take their place; with no backend at all, configure
# would compile the CD-ROM subsystem out and SDL_Init would refuse it.
dummy_backends() {
  sed -i -e 's#src/cdrom/linux/#src/cdrom/dummy/#g' -e 's#src/joystick/linux/#src/joystick/dummy/#g' \
    Makefile build-deps
  sed -i -e 's/#define SDL_CDROM_LINUX 1/#define SDL_CDROM_DUMMY 1/' \
    -e 's/#define SDL_JOYSTICK_LINUX 1/#define SDL_JOYSTICK_DUMMY 1/' include/SDL_config.h
  grep -q 'SDL_CDROM_DUMMY 1' include/SDL_config.h && grep -q 'SDL_JOYSTICK_DUMMY 1' include/SDL_config.h
}
say "building SDL"
(cd "${tree[libsdl1.2]}" && run emconfigure ./configure --host=i686-pc-linux-gnu --prefix="$prefix" \
   --disable-shared --enable-static --disable-threads --disable-loadso --disable-assembly \
   --enable-audio --disable-oss --disable-alsa --disable-esd --disable-pulseaudio --disable-arts \
   --disable-nas --disable-diskaudio --enable-dummyaudio \
   --enable-joystick --enable-cdrom --disable-input-events --disable-input-tslib \
   --disable-video-x11 --disable-video-dga --disable-video-fbcon --disable-video-directfb \
   --disable-video-opengl --disable-video-svga --disable-video-aalib --disable-video-caca \
   --disable-video-ggi --disable-video-ps2gs --disable-video-ps3 --disable-video-vgl \
   --disable-video-wscons --disable-video-xbios --disable-video-gem --disable-video-qtopia \
   --disable-video-picogui --disable-nasm --disable-altivec --disable-pth --disable-rpath \
   --enable-video-dummy &&
 dummy_backends && run emmake make -j"$jobs" && run emmake make install)

# zlib by its own script: Debian's tarball lacks the win32/ that its CMake
# file wants.
say "building zlib"
(cd "${tree[zlib]}" && run emconfigure ./configure --static --prefix="$prefix" &&
 run emmake make -j"$jobs" libz.a && run emmake make install)

say "building libpng"
(mkdir -p "$dir/build/libpng" && cd "$dir/build/libpng" &&
 run emcmake cmake "${tree[libpng1.6]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
   -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
   -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
 run cmake --build . -j"$jobs" && run cmake --install .)

# FreeType as Debian configures it for the desktop's libfreetype6 (on the
# zlib above: its own copy would clash with it), less the libraries the
# game's font never needs (bzip2, Brotli, colour emoji, shaping); the
# rasteriser and the hinter are the same code. Of its modules only those a
# TrueType font drawn anti-aliased can reach are registered, so only they
# are linked: the TrueType driver and its bytecode hinter, the SFNT tables
# and PostScript glyph names, the anti-aliasing rasteriser, and the
# autohinter (which FreeType takes for a TrueType font without hinting
# instructions; ours has them, but the choice stays FreeType's). The
# drivers of other formats (CFF, Type 1, CID, Type 42, PFR, Windows FNT,
# PCF, BDF), the monochrome, SDF and SVG renderers are left out: a third of
# the page's program.
say "building FreeType"
rm -rf "$dir/build/freetype" && mkdir -p "$dir/build/freetype"
cat >"$dir/build/freetype/tolvane-modules.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
(cd "$dir/build/freetype" &&
 CFLAGS="$CFLAGS -I$dir/build/freetype -DFT_CONFIG_MODULES_H='<tolvane-modules.h>'" \
 run emcmake cmake "${tree[freetype]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
   -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON \
   -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
   -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" &&
 run cmake --build . -j"$jobs" && run cmake --install .)

for package in "${packages[@]}"; do echo "$package ${version[$package]}"; done > "$prefix/VERSIONS"
echo "$stamp" > "$prefix/STAMP"
say "built in $((SECONDS - started)) s into $prefix"
