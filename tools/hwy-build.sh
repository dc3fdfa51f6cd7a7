#!/usr/bin/env bash
# Builds Google Highway, the portable SIMD library, from Debian's own source package with a cross
# toolchain and installs it, static, into <prefix> (include/, lib/, lib/cmake/hwy/ with the CMake
# package that VORN_HWY_PREFIX points the build at, lib/pkgconfig/). Debian has no MinGW build of
# it, and the aarch64 build takes it from here rather than from foreign-architecture packages,
# which would have to match the machine's own C library version for version. Does nothing when
# <prefix> already holds it.
#   hwy-build.sh <CMake toolchain file> <prefix>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
prefix="$(mkdir -p "$2" && cd "$2" && pwd)"
stamp="$prefix/.complete"
[ -f "$stamp" ] && exit 0

work="$prefix/work"
rm -rf "$work"
source "$here/debian-source.sh"
debian_source_setup "$work"
src="$(fetch_source highway)"

# The library, its contrib part (the vector math among it) and their headers; no tests, no
# examples. The contrib part leaves out the vectorised sort, which nothing here uses and which is
# most of the build's time (minutes, one source per key type, each compiled for every target).
# Warnings stay warnings: the cross compilers are not the ones Debian builds it with.
sed -i -e '/file(GLOB HWY_CONTRIB_SOURCES "hwy\/contrib\/sort\/vqsort_\*\.cc")/d' \
       -e '/^ *hwy\/contrib\/sort\/vqsort\.cc$/d' "$src/CMakeLists.txt"
! grep -q 'vqsort[_a-z0-9]*\.cc' "$src/CMakeLists.txt" || { echo "highway's sort sources are still listed" >&2; exit 1; }
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
      -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=ON -DHWY_ENABLE_INSTALL=ON \
      -DHWY_WARNINGS_ARE_ERRORS=OFF -Wno-dev >"$work/configure.log"
cmake --build "$work/build" -j"${VORN_JOBS:-$(nproc)}" >"$work/build.log" ||
    { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log"

for file in lib/cmake/hwy/hwy-config.cmake include/hwy/highway.h include/hwy/contrib/math/math-inl.h; do
    [ -f "$prefix/$file" ] || { echo "$file was not installed into $prefix" >&2; exit 1; }
done
rm -rf "$work"
touch "$stamp"
