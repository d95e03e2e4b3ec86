#!/usr/bin/env bash
# Fuzzes the whole show with hostile data files for as long as asked (default ten
# minutes), on every core, and prints libFuzzer's figures. Needs the clang build with
# the fuzz target that ./test.sh makes (build-clang-sanitize).
#
#   bench/fuzz_show.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
fuzzer=build-clang-sanitize/tests/show_fuzz
if [ ! -x "$fuzzer" ]; then
    echo "no $fuzzer: run ./test.sh first" >&2
    exit 2
fi
seeds=$PWD/tests/fuzz/seeds
cd build-clang-sanitize
mkdir -p fuzz-corpus
jobs=$(nproc)
# One worker a core; libFuzzer writes each worker's log as fuzz-N.log here.
tests/show_fuzz -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -print_final_stats=1 \
    fuzz-corpus "$seeds" >fuzz.log 2>&1 || true
cat fuzz-*.log | grep -E "stat::|ERROR|SUMMARY" || true
echo "corpus: $(find fuzz-corpus -type f | wc -l) inputs; logs: build-clang-sanitize/fuzz*.log"
if grep -q "ERROR" fuzz.log fuzz-*.log 2>/dev/null; then exit 1; fi
