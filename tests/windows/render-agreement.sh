#!/usr/bin/env bash
# The Windows build plays the factory bank as the Linux build does: the Windows render tool
# writes its renders under Wine, the Linux one renders again and compares (vorn_render_agreement).
#   render-agreement.sh <Windows vorn_render_agreement.exe> <Linux vorn_render_agreement> <scratch folder>
set -euo pipefail
windows_tool="$1" linux_tool="$2" scratch="$3"
[ -x "$linux_tool" ] || { echo "no Linux render tool at $linux_tool"; exit 1; }
mkdir -p "$scratch"
renders="$scratch/windows-renders.bin"
trap 'rm -f "$renders"' EXIT
WINEDEBUG=-all wine "$windows_tool" write "Z:$renders"
"$linux_tool" check "$renders"
