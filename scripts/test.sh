#!/usr/bin/env bash
# Installs, builds and runs every test suite, in a normal build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz target
# for a minute.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# --valgrind: only the end-to-end suites of build/, under memcheck.
if [ "${1:-}" = "--valgrind" ]; then exec scripts/memcheck.sh build; fi

jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs"

build_into build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVO_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash scripts/fuzz.sh 60
