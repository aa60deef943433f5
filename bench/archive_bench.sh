#!/usr/bin/env bash
# The archive benchmark: talmoro-scan on a folder of ZIP archives against the decompression
# floor, bsdtar -xOf ARCHIVE > /dev/null run on each of the same archives in turn. The corpus
# (bench/make_zip_corpus.cpp) is 300 archives of 5,433 members, 4,005 of them programs (526
# infected), 509 MiB expanded from 376 MiB; three in four archives deflated, the rest stored.
# Beside it, archive_floor (bench/archive_floor.c): the same reading in one process, which
# shows what the scan costs beyond the decompression itself, without bsdtar's process per
# archive. Timing as in scan_bench.sh: each command once to warm the page cache, then RUNS
# times (default 5) in turn, the best wall time counting, in the conditions of
# bench/conditions.sh. The target holds quiet: the scan within 1.2x the bsdtar floor.
#
#   bench/archive_bench.sh [WORKDIR]   (corpus in WORKDIR/zips, default build/bench-corpus; reused)
#   CONDITIONS=quiet RUNS=9 bench/archive_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/conditions.sh

work="${1:-build/bench-corpus}"
runs="${RUNS:-5}"
target_ratio=1.2

if ! command -v bsdtar >/dev/null; then
    echo "archive_bench: needs bsdtar (scripts/install-deps.sh)" >&2
    exit 1
fi
cmake --preset release -DTALMORO_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target talmoro-scan archive_floor make_zip_corpus measure \
    >/dev/null
bin=build/release
scanner="$bin/cli/talmoro-scan"
measure="$bin/bench/measure"
corpus="$work/zips"

if [ ! -f "$corpus.done" ]; then
    echo "Making the archive corpus in $corpus (about 400 MiB) ..." >&2
    rm -rf "$corpus"
    mkdir -p "$work"
    "$bin/bench/make_zip_corpus" "$corpus" 300
    touch "$corpus.done"
fi
bsdtar_each='for archive in "$1"/*; do bsdtar -xOf "$archive" || exit 1; done'

printf '%-9s %6s %9s %8s %8s %10s %9s %8s %11s %10s\n' condition load "bsdtar s" "floor s" \
    "scan s" "bsdtar cpu" "floor cpu" "scan cpu" "ratio bsdtar" "ratio floor"
verdict=0
for condition in "${conditions[@]}"; do
    start_load "$condition" || continue
    {
        read -r bsdtar_s bsdtar_cpu _
        read -r floor_s floor_cpu _
        read -r scan_s scan_cpu scan_kib
    } < <(paired sh -c "$bsdtar_each" sh "$corpus" -- "$bin/bench/archive_floor" "$corpus" \
        -- "$scanner" "$corpus")
    ratio=$(awk -v a="$scan_s" -v b="$bsdtar_s" 'BEGIN { printf "%.2f", a / b }')
    strict=$(awk -v a="$scan_s" -v b="$floor_s" 'BEGIN { printf "%.2f", a / b }')
    printf '%-9s %6s %9s %8s %8s %10s %9s %8s %10sx %9sx\n' "$condition" "$(load_average)" \
        "$bsdtar_s" "$floor_s" "$scan_s" "$bsdtar_cpu" "$floor_cpu" "$scan_cpu" "$ratio" "$strict"
    echo "          talmoro-scan's memory peak: $scan_kib KiB"
    if [ "$condition" = quiet ] &&
        awk -v r="$ratio" -v t="$target_ratio" 'BEGIN { exit !(r > t) }'; then
        verdict=1
    fi
    stop_load
done
if [ "$verdict" -ne 0 ]; then
    echo "talmoro-scan is slower than ${target_ratio}x bsdtar on the archives, quiet."
    exit 1
fi
echo "talmoro-scan is within ${target_ratio}x bsdtar on the archives, quiet."
