# Shared by tools/windows/build.sh and tools/windows/test.sh (sourced from the repository's root):
# installs what the Windows cross-build needs, builds the static image libraries and Highway once,
# sets up the build's own Wine folder and configures build-windows/.
windows_build=build-windows
jobs=${VORN_JOBS:-$(nproc)}
export WINEPREFIX="$PWD/$windows_build/wine" WINEDEBUG=-all

windows_prepare() {
    bash tools/install-deps.sh --windows
    mkdir -p "$windows_build"
    bash tools/windows/image-libs.sh "$windows_build/image-libs"
    bash tools/hwy-build.sh tools/windows/toolchain.cmake "$windows_build/hwy"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        # No Mono or Gecko: nothing here needs .NET or a browser engine.
        WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
        wineserver --wait
    fi
    cmake -S . -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/windows/toolchain.cmake" \
          -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -n 1)")" \
          -DVORN_WINDOWS_IMAGE_LIBS="$PWD/$windows_build/image-libs" \
          -DVORN_HWY_PREFIX="$PWD/$windows_build/hwy" \
          -DVORN_BUILD_BENCH=OFF "$@"
}
