#!/usr/bin/env bash
# The window's scan against the command line's on the same trees: ui_bench (the real main
# window, headless) and talmoro-scan each scan every tree once to warm the page cache, then
# RUNS times (default 3); the best times count. Prints both, their ratio against its target
# (2x on trees of small files, 1.1x on trees of large ones), and the window's time per file
# over the first 10,000 rows and over the rest, which must stay alike as the list grows.
#
#   bench/ui_bench.sh [TREE...]   (default: the scan benchmark's corpora in build/bench-corpus,
#                                  made by bench/scan_bench.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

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

# Trees whose files average 1 MiB or more count as large.
target_for() {
    local files bytes
    files=$(find "$1" -type f | wc -l)
    bytes=$(du -sb "$1" | cut -f1)
    awk -v f="$files" -v b="$bytes" 'BEGIN { print (f > 0 && b / f >= 1048576) ? 1.1 : 2 }'
}

best_cli() {
    "$bin/bench/measure" "$bin/cli/talmoro-scan" "$1" >/dev/null
    local i
    for ((i = 0; i < runs; i++)); do
        "$bin/bench/measure" "$bin/cli/talmoro-scan" "$1"
    done | awk 'NR == 1 || $1 < best { best = $1 } END { printf "%.3f\n", best }'
}

# Prints the fields of the window's best run: seconds, files, first-rows and later-rows us/file.
best_ui() {
    "$bin/bench/ui_bench" "$1" >/dev/null 2>&1
    local i
    for ((i = 0; i < runs; i++)); do
        "$bin/bench/ui_bench" "$1" 2>/dev/null
    done | awk '{ for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
                  if (NR == 1 || v["seconds"] < best) {
                      best = v["seconds"]; files = v["files"]
                      first = ("first_10000_us" in v) ? v["first_10000_us"] : "-"
                      rest = ("rest_us" in v) ? v["rest_us"] : "-" }
                  delete v }
                END { printf "%s %s %s %s\n", best, files, first, rest }'
}

printf '%-28s %8s %9s %9s %7s %7s %14s %13s\n' tree files "cli s" "window s" ratio target \
    "us/file <10k" "us/file >10k"
verdict=0
for tree in "$@"; do
    cli_s=$(best_cli "$tree")
    read -r ui_s files first rest < <(best_ui "$tree")
    target=$(target_for "$tree")
    ratio=$(awk -v a="$ui_s" -v b="$cli_s" 'BEGIN { printf "%.2f", a / b }')
    printf '%-28s %8s %9s %9s %6sx %6sx %14s %13s\n' \
        "$tree" "$files" "$cli_s" "$ui_s" "$ratio" "$target" "$first" "$rest"
    if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r > t) }'; then
        verdict=1
    fi
done
if [ "$verdict" -ne 0 ]; then
    echo "The window's scan is slower than its target on at least one tree."
    exit 1
fi
echo "The window's scan is within its target on every tree."
