#!/usr/bin/env bash
# The window's scan against the command line's on the same trees: ui_bench (the real main
# window, headless) and talmoro-scan, in turn, each scan every tree once to warm the page
# cache, then RUNS times (default 3); the best wall times and the least processor times (user
# and system, all threads) count. Prints both, their ratios against the targets, and the
# window's time per file over the first 10,000 rows and over the rest, which must stay alike as
# the list grows.
#
# Runs in the conditions of bench/conditions.sh (CONDITIONS="quiet busy pinned" by default:
# idle, the other processor kept busy, both programs on one busy processor). Targets for the
# wall time, window against command line: trees of small files 2x quiet and 3x in the other two
# conditions, trees of large files 1.1x; for the processor time 2x everywhere. The load average
# beside each condition says how quiet the machine was.
#
#   bench/ui_bench.sh [TREE...]   (default: the scan benchmark's corpora in build/bench-corpus,
#                                  made by bench/scan_bench.sh)
#   CONDITIONS="busy pinned" RUNS=5 bench/ui_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/conditions.sh

runs="${RUNS:-3}"
bin="${BUILD_DIR:-build/release}"
if [ $# -eq 0 ]; then
    set -- build/bench-corpus/small build/bench-corpus/large
fi
for tree in "$@"; do
    [ -d "$tree" ] || { echo "ui_bench: no tree $tree (bench/scan_bench.sh makes the corpora)" >&2; exit 1; }
done

if [ -f "$bin/CMakeCache.txt" ]; then
    cmake -S . -B "$bin" -DTALMORO_BUILD_BENCH=ON >/dev/null
else
    cmake --preset release -B "$bin" -DTALMORO_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$bin" --target ui_bench talmoro-scan measure >/dev/null

# Trees whose files average 1 MiB or more count as large. TREE CONDITION: the wall-time target.
target_for() {
    local files bytes
    files=$(find "$1" -type f | wc -l)
    bytes=$(du -sb "$1" | cut -f1)
    awk -v f="$files" -v b="$bytes" -v c="$2" \
        'BEGIN { print (f > 0 && b / f >= 1048576) ? 1.1 : (c == "quiet" ? 2 : 3) }'
}
cpu_target=2

# The command line's and the window's runs on TREE, in turn. Prints the command line's best
# seconds and least processor seconds, then the window's, with its files and first-rows and
# later-rows us/file of its best run.
paired() {
    "${pin[@]}" "$bin/bench/measure" "$bin/cli/talmoro-scan" "$1" >/dev/null
    "${pin[@]}" "$bin/bench/ui_bench" "$1" >/dev/null 2>&1
    local i
    for ((i = 0; i < runs; i++)); do
        echo "cli $("${pin[@]}" "$bin/bench/measure" "$bin/cli/talmoro-scan" "$1")"
        echo "ui $("${pin[@]}" "$bin/bench/ui_bench" "$1" 2>/dev/null)"
    done | awk '$1 == "cli" { if (!cs || $2 < cs) cs = $2; if (!cc || $4 < cc) cc = $4 }
                $1 == "ui" { for (i = 3; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
                  if (!uc || v["cpu_seconds"] < uc) uc = v["cpu_seconds"]
                  if (!us || v["seconds"] < us) {
                      us = v["seconds"]; files = v["files"]
                      first = ("first_10000_us" in v) ? v["first_10000_us"] : "-"
                      rest = ("rest_us" in v) ? v["rest_us"] : "-" }
                  delete v }
                END { printf "%.3f %.3f %.3f %.3f %s %s %s\n", cs, cc, us, uc, files, first, rest }'
}

printf '%-9s %-28s %5s %7s %6s %7s %6s %6s %6s %6s %6s %7s %7s\n' condition tree load files \
    "cli s" "window" ratio target "cli cpu" "w cpu" ratio "us <10k" "us >10k"
verdict=0
for condition in "${conditions[@]}"; do
    if [ "$condition" = cold ]; then
        echo "ui_bench: no cold condition (the window and the command line warm each other)" >&2
        continue
    fi
    start_load "$condition"
    for tree in "$@"; do
        read -r cli_s cli_cpu ui_s ui_cpu files first rest < <(paired "$tree")
        target=$(target_for "$tree" "$condition")
        ratio=$(awk -v a="$ui_s" -v b="$cli_s" 'BEGIN { printf "%.2f", a / b }')
        cpu_ratio=$(awk -v a="$ui_cpu" -v b="$cli_cpu" 'BEGIN { printf "%.2f", a / b }')
        printf '%-9s %-28s %5s %7s %6s %7s %5sx %5sx %7s %6s %5sx %7s %7s\n' "$condition" "$tree" \
            "$(load_average)" "$files" "$cli_s" "$ui_s" "$ratio" "$target" "$cli_cpu" "$ui_cpu" \
            "$cpu_ratio" "$first" "$rest"
        if awk -v r="$ratio" -v t="$target" -v c="$cpu_ratio" -v ct="$cpu_target" \
            'BEGIN { exit !(r > t || c > ct) }'; then
            verdict=1
        fi
    done
    stop_load
done
if [ "$verdict" -ne 0 ]; then
    echo "The window's scan misses a target on at least one tree in at least one condition."
    exit 1
fi
echo "The window's scan is within its targets on every tree in every condition."
