# Shared by tools/arm64/test.sh and tools/arm64/count-instructions.sh (sourced from the
# repository's root): installs what the aarch64 cross-build needs, builds zlib and Highway for
# aarch64 from Debian's sources once, and configures build-arm64/ (extra CMake arguments pass on).
arm64_build=build-arm64
jobs=${VORN_JOBS:-$(nproc)}

arm64_prepare() {
    bash tools/install-deps.sh --arm64
    mkdir -p "$arm64_build"
    bash tools/arm64/zlib.sh "$arm64_build/zlib"
    bash tools/hwy-build.sh tools/arm64/toolchain.cmake "$arm64_build/hwy"
    cmake -S . -B "$arm64_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/arm64/toolchain.cmake" \
          -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -n 1)")" \
          -DVORN_BUILD_PLUGIN=OFF -DVORN_BUILD_BENCH=ON \
          -DVORN_CROSS_ZLIB="$PWD/$arm64_build/zlib" -DVORN_HWY_PREFIX="$PWD/$arm64_build/hwy" "$@"
}
