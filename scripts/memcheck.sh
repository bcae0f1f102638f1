#!/usr/bin/env bash
# Runs the end-to-end suites of a build (ctest label end_to_end) under valgrind
# memcheck. A test fails on any memory error or definite leak that
# tests/valgrind.supp does not cover; the logs of the failed tests are printed.
# Usage: scripts/memcheck.sh [BUILD_DIR [CTEST_ARGUMENT...]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
shift $(( $# > 0 ? 1 : 0 ))

readonly failure_code=86
options=(--error-exitcode=$failure_code --leak-check=full --show-leak-kinds=definite
         --errors-for-leak-kinds=definite --num-callers=40 --keep-debuginfo=yes -q)
logs="$build/Testing/Temporary"
rm -f "$logs"/MemoryChecker.*.log

status=0
ctest --test-dir "$build" -L end_to_end -T memcheck -j "$(nproc)" --no-tests=error \
    --output-on-failure "$@" \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite MemoryCheckCommandOptions="${options[*]}" \
    --overwrite MemoryCheckSuppressionFile="$PWD/tests/valgrind.supp" || status=$?

if [ "$status" -ne 0 ]; then
    for log in "$logs"/MemoryChecker.*.log; do
        [ -s "$log" ] && { echo "== $log"; cat "$log"; }
    done
fi
exit "$status"
