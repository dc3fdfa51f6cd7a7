#!/usr/bin/env bash
# Smoke test of the standalone program: starts it on a virtual display with no audio device,
# checks that it is still running after a few seconds, closes it (an interrupt, which the
# framework turns into a normal quit) and expects a clean exit with status 0.
#   smoke.sh <path of the standalone program>
set -euo pipefail
app="$1"
[ -x "$app" ] || { echo "no program at $app"; exit 1; }

# The program keeps its settings in the home folder: use a throw-away one.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$0" >"$1/output.txt" 2>&1 &
    pid=$!
    sleep 4
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program stopped by itself"; cat "$1/output.txt"; exit 1
    fi
    kill -INT "$pid"
    for _ in $(seq 150); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not close"; kill -KILL "$pid"; exit 1
    fi
    status=0
    wait "$pid" || status=$?
    echo "the program closed with status $status"
    exit "$status"
' "$app" "$home"
