#!/usr/bin/env bash
# Installs the build dependencies, then builds the VST3 plug-in (copied to ~/.vst3) and the
# standalone program in build/. With --windows: the Windows VST3 plug-in and standalone program
# (tools/windows/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# tools/build.sh --windows: the Windows deliverables instead, cross-built in build-windows/.
if [ "${1:-}" = "--windows" ]; then
    exec bash tools/windows/build.sh
fi
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_COPY_PLUGIN=ON
cmake --build build --target Vorn_VST3 Vorn_Standalone -j"${VORN_JOBS:-$(nproc)}"
echo "VST3 plug-in:       build/core/Vorn_artefacts/Release/VST3/Vorn.vst3 (also copied to ~/.vst3)"
echo "Standalone program: build/core/Vorn_artefacts/Release/Standalone/Vorn"
