#!/usr/bin/env bash
# Builds the Windows deliverables and the Windows test programs (tools/test.sh --windows runs
# this) and runs the checks under Wine on a virtual display: the engine, core and VST3 host tests,
# the standalone program's start and close, the deliverables' imports, and the factory bank
# played alike by the Windows and the Linux build (whose render tool is built in build/).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/windows/common.sh
windows_prepare -DVORN_LINUX_BUILD_DIR="$PWD/build"

# The Linux side of the render comparison: only its render tool (the rest of build/ is the Linux
# test run's).
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target vorn_render_agreement -j"$jobs"

cmake --build "$windows_build" -j"$jobs" --target Vorn_VST3 Vorn_Standalone \
      vorn_engine_tests vorn_core_tests vorn_vst3_tests vorn_vst3_interface_tests vorn_render_agreement \
      vorn_close_window
cd "$windows_build"
# Wine's processes start faster with its server kept running for the whole run; it is stopped
# at the end so that nothing of the run stays behind.
wineserver --persistent=60
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j"$jobs" --output-on-failure --timeout 1800 || status=$?
wineserver --kill || true
exit "$status"
