#!/usr/bin/env bash
# Builds static 64-bit Windows libpng and libjpeg from Debian's own source packages with MinGW-w64
# and installs them into <prefix> (include/, lib/). The framework's image loaders include their
# headers: Debian's framework package leaves its bundled copies out, and Debian has no MinGW build
# of either. Does nothing when <prefix> already holds both.
#   image-libs.sh <prefix>
# The source package lists go into a private apt folder under <prefix> (tools/debian-source.sh), so
# the machine's apt configuration is left as it is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
stamp="$prefix/.complete"
[ -f "$stamp" ] && exit 0

work="$prefix/work"
rm -rf "$work"
source "$here/../debian-source.sh"
debian_source_setup "$work"

cmake_common=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake"
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -Wno-dev)
jobs=${VORN_JOBS:-$(nproc)}

jpeg_src="$(fetch_source libjpeg-turbo)"
cmake -S "$jpeg_src" -B "$work/build-jpeg" "${cmake_common[@]}" \
      -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >"$work/jpeg-configure.log"
# Only the static library is built; its headers and archive are copied by hand.
cmake --build "$work/build-jpeg" --target jpeg-static -j"$jobs" >"$work/jpeg-build.log"
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work/build-jpeg/libjpeg.a" "$prefix/lib/"
cp "$work/build-jpeg/jconfig.h" "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$prefix/include/"
# The framework's JPEG code defines JPEG_INTERNALS, which needs the library's internal header.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# The framework includes jpeglib.h inside a namespace of its own and names that namespace's
# `boolean`; the Windows configuration header skips its typedef once <windows.h> has declared
# one globally, so declare it always (the same type, unsigned char, either way).
sed -i 's|^#ifndef __RPCNDR_H__ .*$|#if 1 /* always: the framework includes this inside a namespace */|' "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

png_src="$(fetch_source libpng1.6)"
cmake -S "$png_src" -B "$work/build-png" "${cmake_common[@]}" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
      -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a >"$work/png-configure.log"
cmake --build "$work/build-png" --target png_static -j"$jobs" >"$work/png-build.log"
cp "$work/build-png/libpng.a" "$prefix/lib/"
cp "$png_src/png.h" "$png_src/pngconf.h" "$work/build-png/pnglibconf.h" "$prefix/include/"

for lib in libpng.a libjpeg.a; do
    [ -f "$prefix/lib/$lib" ] || { echo "$lib was not installed into $prefix/lib" >&2; exit 1; }
done
rm -rf "$work"
touch "$stamp"
