#!/usr/bin/env bash
# Builds a static aarch64 zlib from Debian's own source package with the aarch64 cross compiler and
# installs it into <prefix> (include/, lib/): the framework's core module links the system's zlib,
# and the cross toolchain's C library comes without one. Does nothing when <prefix> already holds it.
#   zlib.sh <prefix>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
stamp="$prefix/.complete"
[ -f "$stamp" ] && exit 0

work="$prefix/work"
rm -rf "$work"
source "$here/../debian-source.sh"
debian_source_setup "$work"
src="$(fetch_source zlib)"

(cd "$src" && CHOST=aarch64-linux-gnu CC=aarch64-linux-gnu-gcc CFLAGS="-O2 -fPIC" \
    ./configure --static --prefix="$prefix" >"$work/configure.log" &&
    make -j"${VORN_JOBS:-$(nproc)}" libz.a >"$work/build.log" && make install >"$work/install.log")

[ -f "$prefix/lib/libz.a" ] || { echo "libz.a was not installed into $prefix/lib" >&2; exit 1; }
rm -rf "$work"
touch "$stamp"
