#!/usr/bin/env bash
# Smoke test of the Windows standalone program under Wine: starts it on a virtual display with no
# audio device, checks that its window is up at the panel's size after a few seconds, closes it
# as a user closing the window would (a WM_CLOSE to that window alone, sent by the helper
# vorn_close_window) and expects it to quit by itself with status 0.
#   smoke-wine.sh <path of Vorn.exe> <path of vorn_close_window.exe>
# WINEPREFIX names the Wine folder to use (the build's own when run from CTest).
set -euo pipefail
app="$1"
closer="$2"
[ -f "$app" ] || { echo "no program at $app"; exit 1; }
[ -f "$closer" ] || { echo "no program at $closer"; exit 1; }
export WINEDEBUG=-all

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wine "$0" >"$1/output.txt" 2>&1 &
    pid=$!
    # The window: a top-level one titled "Vorn", at least as large as the 925 x 434 panel (it
    # may first appear smaller, before the panel sizes it).
    width=0 height=0 shown=""
    for _ in $(seq 60); do
        shown=$(xwininfo -root -tree 2>/dev/null | sed -n "s/^ *0x[0-9a-f]* \"Vorn\": .* \([0-9]*\)x\([0-9]*\)+.*/\1 \2/p" | head -n 1)
        read -r width height <<<"${shown:-0 0}"
        [ "$width" -ge 925 ] && [ "$height" -ge 434 ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program stopped by itself"; cat "$1/output.txt"; exit 1
    fi
    if [ "$width" -lt 925 ] || [ "$height" -lt 434 ]; then
        echo "no window \"Vorn\" of at least 925 x 434 (found: ${shown:-none})"
        xwininfo -root -tree | grep -i vorn || true
        wine taskkill /F /IM "$(basename "$0")" >/dev/null 2>&1 || true
        exit 1
    fi
    echo "window \"Vorn\" shown at $width x $height"
    # Closed as a user would; the request is repeated every 10 s in case it came before the
    # program could take it (a busy machine slows Wine down).
    for attempt in 1 2 3 4; do
        wine "$2" Vorn || echo "no window \"Vorn\" to close"
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break 2
            sleep 0.1
        done
        echo "still running 10 s after close request $attempt"
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not close"; cat "$1/output.txt"; wine taskkill /F /IM "$(basename "$0")" >/dev/null 2>&1 || true; exit 1
    fi
    status=0
    wait "$pid" || status=$?
    echo "the program closed with status $status"
    exit "$status"
' "$app" "$scratch" "$closer"
