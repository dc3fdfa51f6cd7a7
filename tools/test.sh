#!/usr/bin/env bash
# Installs the build dependencies, builds everything and runs every test (VORN_JOBS=n limits the
# parallel jobs; all cores by default).
#   tools/test.sh             release build in build/
#   tools/test.sh --sanitize  the tests again under AddressSanitizer and UBSan, in build-asan/
#   tools/test.sh --fuzz [s]  the bank file, saved state and patch file readers under libFuzzer for s seconds
#                             in all (default 60), in build-fuzz/
#   tools/test.sh --tsan      the threading stress tests under ThreadSanitizer, in build-tsan/
#   tools/test.sh --windows   the Windows deliverables and tests, cross-built in build-windows/ and
#                             run under Wine (tools/windows/test.sh)
#   tools/test.sh --validate  the outside validators (pluginval, Steinberg's VST3 validator, its
#                             Windows build under Wine) on the VST3 bundles of build/ and
#                             build-windows/, from ../shared/tools (tools/validate.sh)
#   tools/test.sh --arm64     the engine and its tests, cross-built for 64-bit ARM Linux in
#                             build-arm64/ and run under qemu-user (tools/arm64/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--windows" ]; then
    exec bash tools/windows/test.sh
fi
if [ "${1:-}" = "--arm64" ]; then
    exec bash tools/arm64/test.sh
fi
bash tools/install-deps.sh
jobs=${VORN_JOBS:-$(nproc)}
if [ "${1:-}" = "--fuzz" ]; then
    exec bash tools/fuzz.sh "${2:-60}"
fi
if [ "${1:-}" = "--validate" ]; then
    exec bash tools/validate.sh
fi
if [ "${1:-}" = "--tsan" ]; then
    # Only the core test program, from only the files of the tests that overlap threads on
    # purpose, and what it links are built; only those tests are run.
    tsan=-fsanitize=thread
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_BUILD_BENCH=OFF \
          -DVORN_CORE_TEST_FILES="StateStressTest.cpp;ProcessorProgramsTest.cpp;ProgramSwitchLevelTest.cpp;ProgramFinalityTest.cpp" \
          -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
          -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_C_FLAGS="$tsan" \
          -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan"
    cmake --build build-tsan --target vorn_core_tests -j"$jobs"
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    cd build-tsan
    exec ctest -j"$jobs" --output-on-failure --timeout 900 -R '^(StateStress|ProgramsAcrossThreads|ProgramSwitchLevel|ProgramFinality)[.]'
fi
if [ "${1:-}" = "--sanitize" ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BUILD_BENCH=OFF \
          -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
    cmake --build build-asan --target vorn_engine_tests vorn_core_tests vorn_screen_tests -j"$jobs"
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    cd build-asan
else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build -j"$jobs"
    cd build
fi
ctest -j"$jobs" --output-on-failure --timeout 900
