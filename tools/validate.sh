#!/usr/bin/env bash
# Runs the outside validators on the VST3 plug-in (tools/test.sh --validate runs this), from the
# shared tools folder beside the project's own (../shared/tools; VORN_VALIDATORS names another):
#   - pluginval at strictness 10 on the Linux bundle, in-process and without its editor tests,
#     once for each of a fixed set of seeds, side by side on the cores there are (VORN_JOBS);
#   - pluginval once more with its editor tests, on a virtual display;
#   - Steinberg's VST3 validator (-e, its extensive tests) on the Linux bundle;
#   - the Windows build of that validator under Wine on the Windows bundle.
# The bundles come from build/ and build-windows/ as tools/test.sh and tools/test.sh --windows
# leave them; only what is missing or out of date is built. Logs go to build/validate/.
#
# pluginval now and then stalls until its time-out or crashes in its own code, with other
# plug-ins too. A run that ends only that way, without a failed check (which shows as a line with
# "!!!"), is run once more; a run with a failed check is never run again and fails the stage, as
# does a second stall or crash of the same seed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
tools=$(cd "${VORN_VALIDATORS:-../shared/tools}" && pwd)
jobs=${VORN_JOBS:-$(nproc)}
seeds=$(seq 1 32)
editor_seed=1
# pluginval's own time-out (its default): how long it waits for any output before it gives up on
# a test. A whole run takes seconds; a stall lasts until the time-out.
pluginval_timeout_ms=30000
# Ours for a whole run, should pluginval's own time-out never come.
run_limit_s=600

bash tools/install-deps.sh --validate

linux_bundle=build/core/Vorn_artefacts/Release/VST3/Vorn.vst3
windows_bundle=build-windows/core/Vorn_artefacts/Release/VST3/Vorn.vst3
logs=$root/build/validate

# The Linux bundle, as tools/test.sh builds it.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target Vorn_VST3 -j"$jobs"

# The Windows bundle and the Wine folder, as tools/test.sh --windows sets them up.
(
    source tools/windows/common.sh
    windows_prepare >/dev/null
    cmake --build "$windows_build" --target Vorn_VST3 -j"$jobs"
)

rm -rf "$logs"
mkdir -p "$logs"
status=0

#------------------------------------------------------------------------------
# pluginval

# What one run of pluginval came to, from its exit status and its log:
#   passed   exit status 0, no line with "!!!", every test that started completed;
#   failed   a check failed (a line with "!!!"), or it ended in any way not named here;
#   stalled  no failed check, but it gave up waiting for a test ("*** FAILED: Timeout after") or
#            our own limit ended it;
#   crashed  no failed check, but a signal ended it or its crash handler caught one.
pluginval_outcome() {
    local rc=$1 log=$2
    if grep -q '!!!' "$log"; then
        echo failed
    elif [ "$rc" -eq 0 ]; then
        local started completed
        started=$(grep -c '^Starting tests in' "$log" || true)
        completed=$(grep -c '^Completed tests in' "$log" || true)
        if grep -q '^Num plugins found: 1$' "$log" && [ "$started" -gt 0 ] && [ "$started" -eq "$completed" ]; then
            echo passed
        else
            echo failed
        fi
    elif grep -q '^\*\*\* FAILED: Timeout after' "$log" || [ "$rc" -eq 124 ]; then
        echo stalled
    elif [ "$rc" -gt 128 ] || grep -q 'VALIDATION CRASHED' "$log"; then
        echo crashed
    else
        echo failed
    fi
}

# One run, with its log in $logs/MODE-seed-SEED.log; prints its name, outcome and exit status.
# MODE headless: without the editor tests, the display named one that does not exist (the
# framework would otherwise open the display named by DISPLAY, or ":0.0" when unset, which may be
# someone else's). MODE editor: with them, on a virtual display of its own.
pluginval_run() {
    local mode=$1 seed=$2
    local name=$mode-seed-$seed
    local command=("$tools/pluginval" --strictness-level 10 --validate-in-process
        --timeout-ms "$pluginval_timeout_ms" --random-seed "$seed")
    if [ "$mode" = headless ]; then
        command=(env DISPLAY=:4711 "${command[@]}" --skip-gui-tests)
    else
        command=(xvfb-run -a -s "-screen 0 1280x1024x24" "${command[@]}")
    fi
    local rc=0
    timeout -k 10 "$run_limit_s" "${command[@]}" --validate "$root/$linux_bundle" \
        >"$logs/$name.log" 2>&1 </dev/null || rc=$?
    echo "$name $(pluginval_outcome "$rc" "$logs/$name.log") exit status $rc"
}

# Runs pluginval in MODE once for each seed given, side by side, and once more each run that
# stalled or crashed; then tells how each ended and shows the log of each that did not pass.
pluginval_seeds() {
    local mode=$1
    shift
    local first="$logs/$mode-first.txt" second="$logs/$mode-second.txt"
    export -f pluginval_run pluginval_outcome
    export tools root logs linux_bundle pluginval_timeout_ms run_limit_s

    printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'pluginval_run "$0" "$1"' "$mode" {} >"$first"

    local retry=()
    while read -r name outcome _; do
        case $outcome in
            stalled | crashed)
                echo "pluginval $name $outcome without a failed check (pluginval's own fault); it runs once more. The end of its log:"
                tail -n 3 "$logs/$name.log" | sed 's/^/    /'
                mv "$logs/$name.log" "$logs/$name.first.log"
                retry+=("${name##*-}")
                ;;
        esac
    done <"$first"

    : >"$second"
    if [ ${#retry[@]} -gt 0 ]; then
        printf '%s\n' "${retry[@]}" | xargs -P "$jobs" -I{} bash -c 'pluginval_run "$0" "$1"' "$mode" {} >"$second"
    fi

    # The last outcome of each run: a second run's line comes after its first's.
    local outcomes failed=0
    outcomes=$(cat "$first" "$second" | awk '{last[$1] = $0} END {for (n in last) print last[n]}' | sort -V)
    while read -r name outcome rest; do
        if [ "$outcome" != passed ]; then
            failed=$((failed + 1))
            echo "pluginval $name: $outcome ($rest); its log, $logs/$name.log:"
            cat "$logs/$name.log"
            echo
        fi
    done <<<"$outcomes"
    echo "pluginval ($mode): $(($# - failed)) of $# runs passed, ${#retry[@]} run again after a stall or crash"
    [ "$failed" -eq 0 ]
}

start=$SECONDS
pluginval_seeds headless $seeds || status=1
echo "pluginval without its editor tests, ${jobs} side by side: $((SECONDS - start)) s"

start=$SECONDS
pluginval_seeds editor "$editor_seed" || status=1
echo "pluginval with its editor tests: $((SECONDS - start)) s"

#------------------------------------------------------------------------------
# Steinberg's validator

# Passed when it exits with 0, counts at least one test passed and none failed, and no test
# failed to set up or tear down (which its count leaves out). Its remarks (lines beginning
# "Info:  =>") are shown: they are not failures.
vst3_validator_check() {
    local what=$1 rc=$2 log=$3
    local result
    result=$(tr -d '\r' <"$log" | grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed$' | tail -n 1 || true)
    tr -d '\r' <"$log" | grep -E '^Info: +=>[^ ]' | sed "s/^/$what remark: /" || true
    if [ "$rc" -eq 0 ] && [[ $result =~ ^Result:\ ([1-9][0-9]*)\ tests\ passed,\ 0\ tests\ failed$ ]] &&
        ! tr -d '\r' <"$log" | grep -qE 'XXXXXXX Failed|Failed to (setup|teardown) test'; then
        echo "$what: ${result#Result: }"
        return 0
    fi
    echo "$what failed (exit status $rc, ${result:-no result line}); what failed, from $log:"
    tr -d '\r' <"$log" | grep -E -B 30 'XXXXXXX Failed|Failed to (setup|teardown) test|^(Invalid Module|ERROR)' ||
        tail -n 60 "$log"
    return 1
}

start=$SECONDS
rc=0
"$tools/vst3-validator" -e "$linux_bundle" >"$logs/vst3-validator-linux.log" 2>&1 </dev/null || rc=$?
vst3_validator_check "vst3-validator (Linux)" "$rc" "$logs/vst3-validator-linux.log" || status=1
echo "vst3-validator (Linux): $((SECONDS - start)) s"

start=$SECONDS
rc=0
(
    source tools/windows/common.sh
    rc=0
    xvfb-run -a wine "$tools/vst3-validator.exe" -e "$windows_bundle" </dev/null || rc=$?
    wineserver --kill || true
    exit "$rc"
) >"$logs/vst3-validator-windows.log" 2>&1 || rc=$?
vst3_validator_check "vst3-validator (Windows, under Wine)" "$rc" "$logs/vst3-validator-windows.log" || status=1
echo "vst3-validator (Windows, under Wine): $((SECONDS - start)) s"

if [ "$status" -eq 0 ]; then
    echo "Every validator passed."
else
    echo "A validator failed: see above; the logs are in $logs/."
fi
exit "$status"
