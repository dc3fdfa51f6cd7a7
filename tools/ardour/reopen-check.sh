#!/usr/bin/env bash
# (a) Saves a session with program "Brat Sync" and Filter 1 Cutoff at 0.62, then reopens it N times,
# each in a fresh ardour7-lua process, and counts the loads whose cutoff control is not 0.62.
# Usage: reopen-check.sh WORK_DIR [N]   (the Vorn bundle must be in ~/.vst3 and scanned by Ardour)
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$1; n=${2:-100}
rm -rf "$work"; mkdir -p "$work"
export VORN_TOOLS=$here VORN_DIR=$work/s1 VORN_NAME=s1
ardour7-lua "$here/save-with-edit.lua" 2>&1 | grep '^saved'
wrong=0
for i in $(seq 1 "$n"); do
    value=$(ardour7-lua "$here/reopen.lua" 2>&1 | awk '/^cutoff/ {print $2}')
    if ! awk -v v="$value" 'BEGIN { exit !(v != "" && v > 0.61999 && v < 0.62001) }'; then
        wrong=$((wrong + 1)); echo "load $i: cutoff $value"
    fi
done
echo "reopened $n times, wrong: $wrong"
