#!/usr/bin/env bash
# Builds the Windows deliverables (64-bit) on Debian with MinGW-w64: the VST3 plug-in and the
# standalone program, in build-windows/ (tools/build.sh --windows runs this).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/windows/common.sh
windows_prepare
cmake --build "$windows_build" --target Vorn_VST3 Vorn_Standalone -j"$jobs"
artefacts="$windows_build/core/Vorn_artefacts/Release"
echo "VST3 plug-in:       $artefacts/VST3/Vorn.vst3 (binary in Contents/x86_64-win/)"
echo "Standalone program: $artefacts/Standalone/Vorn.exe"
