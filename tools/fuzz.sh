#!/usr/bin/env bash
# Fuzzes the bank file reader with libFuzzer under AddressSanitizer and UBSan for a bounded
# time, starting from the committed corpus (which it only reads; new inputs go to a scratch
# folder; a failing input is kept in build-fuzz/). Needs clang.
#   tools/fuzz-bank-file.sh [seconds]     default 60
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DVORN_BUILD_FUZZERS=ON -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
cmake --build build-fuzz --target fuzz_bank_file -j"${VORN_JOBS:-$(nproc)}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The progress lines go to a log; all of it is shown when the fuzzer finds something.
log=build-fuzz/fuzz-bank-file.log
if ! build-fuzz/tools/fuzz_bank_file -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/ "$scratch" tests/core/corpus/bank_file >"$log" 2>&1; then
    cat "$log"
    echo "fuzz_bank_file failed; the input that failed is in build-fuzz/"
    exit 1
fi
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || tail -n 5 "$log"
