#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer under AddressSanitizer and UBSan for a bounded
# time: the bank file, the saved state and the patch file readers, each from its committed corpus
# in tests/core/corpus/ (which it only reads; new inputs go to a scratch folder; a failing input is
# kept in build-fuzz/). Needs clang.
#   tools/fuzz.sh [seconds] [target...]   seconds in all (default 60), shared evenly by the targets
#                                         (default all three: bank_file saved_state patch_file), which
#                                         run side by side, one per core (VORN_JOBS limits it)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bank_file saved_state patch_file)
each=$(( seconds / ${#targets[@]} ))
[ "$each" -ge 1 ] || each=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DVORN_BUILD_FUZZERS=ON -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
jobs=${VORN_JOBS:-$(nproc)}
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}" -j"$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One fuzzer per core at a time, each for its share of the time.
fuzz_one() {
    local target=$1
    mkdir -p "$scratch/$target"
    local dict=()
    [ -f "tools/fuzz_$target.dict" ] && dict=(-dict="tools/fuzz_$target.dict")
    # The progress lines go to a log; all of it is shown when the fuzzer finds something.
    local log=build-fuzz/fuzz_$target.log
    if ! "build-fuzz/tools/fuzz_$target" -max_total_time="$each" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        "${dict[@]}" -artifact_prefix=build-fuzz/ "$scratch/$target" "tests/core/corpus/$target" >"$log" 2>&1; then
        cat "$log"
        echo "fuzz_$target failed; the input that failed is in build-fuzz/"
        return 1
    fi
    echo "fuzz_$target: $each s"
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || tail -n 5 "$log"
}

status=0
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit "$status"
