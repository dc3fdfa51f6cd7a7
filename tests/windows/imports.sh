#!/usr/bin/env bash
# The Windows deliverables are linked statically: the only DLLs they import are Windows' own.
# Lists each file's imports (objdump -p) and fails on any DLL outside the system's set, such as
# the MinGW runtime's libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll or zlib1.dll.
#   imports.sh <objdump> <file>...
set -euo pipefail
objdump="$1"
shift
system_dlls="advapi32.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll dwmapi.dll dwrite.dll dxgi.dll
  gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll
  setupapi.dll shell32.dll shlwapi.dll user32.dll uuid.dll version.dll wininet.dll winmm.dll
  ws2_32.dll wsock32.dll"
system_dlls=" $(echo $system_dlls) "
failed=0
for file in "$@"; do
    [ -f "$file" ] || { echo "missing: $file"; failed=1; continue; }
    imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    [ -n "$imports" ] || { echo "$file: no imports found"; failed=1; continue; }
    for dll in $imports; do
        case "$system_dlls" in
            *" $dll "*) ;;
            *) echo "$file imports $dll, which is not a Windows system DLL"; failed=1 ;;
        esac
    done
    echo "$(basename "$file"): $(echo $imports)"
done
exit "$failed"
