#!/usr/bin/env bash
# (a) Saves a session with program "Brat Sync" and Filter 1 Cutoff at 0.62, then reopens it N times,
# each in a fresh ardour7-lua process, and counts the loads whose cutoff control is not 0.62.
# Usage: reopen-check.sh WORK_DIR [N]   (the Vorn bundle must be in ~/.vst3 and scanned by Ardour;
# Ardour keeps its scan of a bundle in ~/.cache/ardour7/vst/ and takes a newer bundle for a new one:
# after copying a rebuilt bundle there, touch that cache entry). The log of a load that prints no
# value, or a wrong one, is kept as WORK_DIR/load-N.log.
set -u
# Headless: a display that does not exist, so that neither Ardour nor the plug-in talks to an X
# server of someone else's on this machine (unset, the framework tries :0.0).
export DISPLAY=${VORN_ARDOUR_DISPLAY:-:4711}
here=$(cd "$(dirname "$0")" && pwd)
work=$1; n=${2:-100}
rm -rf "$work"; mkdir -p "$work"
export VORN_TOOLS=$here VORN_DIR=$work/s1 VORN_NAME=s1
ardour7-lua "$here/save-with-edit.lua" 2>&1 | grep '^saved'
wrong=0
for i in $(seq 1 "$n"); do
    ardour7-lua "$here/reopen.lua" >"$work/load.log" 2>&1
    value=$(awk '/^cutoff/ {print $2}' "$work/load.log")
    if ! awk -v v="$value" 'BEGIN { exit !(v != "" && v > 0.61999 && v < 0.62001) }'; then
        wrong=$((wrong + 1)); echo "load $i: cutoff $value"
        mv "$work/load.log" "$work/load-$i.log"
    fi
done
echo "reopened $n times, wrong: $wrong"
