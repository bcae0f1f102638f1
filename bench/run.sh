#!/usr/bin/env bash
# Builds in Release, runs every benchmark with its defaults and prints one
# table: each ratio with its goal, and the machine's core count. The whole
# output of each benchmark stays in build-release/bench-output/.
#
#   bench/run.sh            JOBS=N bench/run.sh   (build jobs; default: every core)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=build-release
jobs=${JOBS:-$(nproc)}
benchmarks=(bench_load bench_solve bench_update bench_stop)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target "${benchmarks[@]}" >/dev/null || exit 1

output="$build/bench-output"
mkdir -p "$output"
summary="$output/summary.txt"
: >"$summary"

failed=()
for benchmark in "${benchmarks[@]}"; do
    echo "running $benchmark ..." >&2
    KELVO_BENCH_SUMMARY="$PWD/$summary" "$build/bench/$benchmark" >"$output/$benchmark.txt" 2>&1
    status=$?
    [ $status -eq 0 ] || failed+=("$benchmark: $status")
done

echo
echo "kelvocbc benchmarks, Release build, on a machine of $(nproc) cores"
echo "a loaded machine moves these figures: run them when it is quiet, and more than once"
echo
# Rows grouped by measure, in this order; columns as wide as their texts.
order="load against a direct load|solve against CBC directly|update against reload|handlers against none|stop latency"
awk -F'|' -v order="$order" '
    function widen(k, text) { if (length(text) > width[k]) width[k] = length(text) }
    BEGIN { split("measure|case|figure|goal|verdict", title, "|"); for (k = 1; k <= 5; ++k) widen(k, title[k]) }
    {
        rows[NR] = $0
        for (k = 1; k <= 5; ++k) widen(k, $k)
        if (!($1 in seen)) { seen[$1] = 1; found[++measures] = $1 }
    }
    function show(measure,    i, field, first) {
        first = 1
        for (i = 1; i <= NR; ++i) {
            split(rows[i], field, "|")
            if (field[1] != measure) continue
            printf "%-*s  %-*s  %*s  %-*s  %s\n", width[1], first ? measure : "", width[2], field[2],
                   width[3], field[3], width[4], field[4], field[5]
            first = 0
        }
    }
    END {
        printf "%-*s  %-*s  %*s  %-*s  %s\n", width[1], title[1], width[2], title[2], width[3],
               title[3], width[4], title[4], title[5]
        n = split(order, wanted, "|")
        for (k = 1; k <= n; ++k) { show(wanted[k]); shown[wanted[k]] = 1 }
        for (k = 1; k <= measures; ++k) if (!(found[k] in shown)) show(found[k])
    }' "$summary"
echo
echo "every benchmark's own output: $output/"
if [ ${#failed[@]} -gt 0 ]; then
    echo "exit statuses other than 0 (a failed check, or for bench_stop a missed goal): ${failed[*]}"
    exit 1
fi
