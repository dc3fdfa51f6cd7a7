#!/usr/bin/env bash
# Cross-builds the engine, its tests and the plug-in's file layer tests for 64-bit ARM Linux with
# Debian's aarch64 toolchain in build-arm64/, and runs them under qemu-user through CTest (tools/
# test.sh --arm64 runs this). The libraries the programs link are built from Debian's own source
# packages for aarch64: zlib (build-arm64/zlib) and Highway (build-arm64/hwy); GoogleTest from its
# sources in the googletest package. Every voice test runs on each instruction set the emulated
# processor has, as on x86; the random-patch contract tests play a quarter of their patches
# (VORN_TEST_RANDOM_PATCHES=25; set it to 100 for all), since the emulator runs tens of times slower.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/arm64/common.sh
arm64_prepare
cmake --build "$arm64_build" -j"$jobs"
cd "$arm64_build"
export VORN_TEST_RANDOM_PATCHES=${VORN_TEST_RANDOM_PATCHES:-25}
ctest -j"$jobs" --output-on-failure --timeout 1800
