#!/usr/bin/env bash
# Builds the fuzz target into build-fuzz/ and runs it on the seed corpus for
# the given number of seconds (default 600), after every regression case.
# New inputs go to build-fuzz/corpus; an input that finds a fault is written
# to build-fuzz/ and ends the run with a non-zero status.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds=${1:-600}
build_into build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:quarantine_size_mb=64"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# CBC's own output is closed away; the reports of the fuzzer stay.
flags=(-timeout=30 -rss_limit_mb=4096 -max_len=4096 -close_fd_mask=1)

fuzz=$PWD/build-fuzz/fuzz_link
regressions=(tests/fuzz/regressions/*)
if [ -e "${regressions[0]}" ]; then
    "$fuzz" "${flags[@]}" -runs=1 "${regressions[@]}"
fi

# FUZZ_JOBS workers in parallel (default 1).
jobs=${FUZZ_JOBS:-1}
[ "$jobs" -gt 1 ] && flags+=(-fork="$jobs" -ignore_timeouts=0 -ignore_ooms=0 -ignore_crashes=0)
mkdir -p build-fuzz/corpus
cd build-fuzz
"$fuzz" "${flags[@]}" -max_total_time="$seconds" -artifact_prefix="$PWD/" \
    corpus ../tests/fuzz/corpus
