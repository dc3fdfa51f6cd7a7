#!/usr/bin/env bash
# Installs what building Vorn and its tests needs on Debian bookworm (run as root). Idempotent.
#   install-deps.sh            the Linux build
#   install-deps.sh --windows  the Windows cross-build and its checks under Wine
#   install-deps.sh --validate what the outside validators need (tools/validate.sh)
#   install-deps.sh --arm64    the aarch64 cross-build of the engine and its tests under qemu-user
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source
    libasound2-dev libjack-jackd2-dev
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libhwy-dev
    xvfb xauth libxtst-dev
    clang libclang-rt-14-dev
)
# --windows: the Windows cross-build and its checks under Wine. dpkg-dev unpacks the source
# packages of libpng and libjpeg (tools/windows/image-libs.sh); x11-utils has xwininfo.
if [ "${1:-}" = "--windows" ]; then
    packages=(
        cmake ninja-build pkg-config juce-modules-source dpkg-dev
        g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
        wine wine64 xvfb xauth x11-utils
    )
fi
# --validate: the libraries pluginval is linked with, and a virtual display for its editor tests
# (the Windows validator's needs come with --windows).
if [ "${1:-}" = "--validate" ]; then
    packages=(libpng16-16 libjpeg62-turbo libasound2 libfreetype6 xvfb xauth)
fi
# --arm64: the aarch64 cross-build and its tests under qemu-user. dpkg-dev unpacks the source
# packages of zlib and Highway (tools/arm64/zlib.sh, tools/hwy-build.sh); googletest has
# GoogleTest's sources.
if [ "${1:-}" = "--arm64" ]; then
    packages=(
        cmake ninja-build pkg-config juce-modules-source dpkg-dev
        g++-aarch64-linux-gnu qemu-user googletest
    )
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
