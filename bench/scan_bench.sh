#!/usr/bin/env bash
# The scan benchmark: talmoro-scan against the I/O floor (bench/io_floor.c: the same tree read
# whole, nothing matched) on two synthetic corpora, side by side in one run:
#   large  32 program-like files of 32 MiB (1 GiB) in one folder
#   small  100,000 files of 4 KiB in 1,000 folders
# Each command runs once to warm the page cache, then RUNS times (default 5), the two in turn;
# the best wall time counts, and the least processor time (user and system) is shown beside
# it. Also shows each command's memory peak, which must not grow with the corpus.
# Runs in the conditions of bench/conditions.sh (CONDITIONS="quiet busy pinned" by default:
# idle, the other processor kept busy, both on one busy processor; "cold" reads from the disk);
# the targets hold quiet, the others show what a busy machine costs. The load average beside
# each condition says how quiet the machine was. Targets: the small corpus in at most 0.7x the
# floor's time where there are two processors or more (the scan uses all of them, the floor
# one thread), else 1.25x; the large corpus in at most 1.25x.
# Last, the walk alone (the counting pass, bench/walk_bench.cpp) over the small corpus: a
# change to the walk must not make it slower by more than 3%; on a shared machine compare it
# before and after interleaved, or by instruction counts (valgrind --tool=callgrind).
#
#   bench/scan_bench.sh [WORKDIR]      (corpus in WORKDIR, default build/bench-corpus; reused)
#   CONDITIONS=quiet RUNS=9 bench/scan_bench.sh
#   SCANNER=../old/build/release/cli/talmoro-scan CONDITIONS=cold bench/scan_bench.sh
#                                      (another build's scanner, to compare with this one's)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/conditions.sh

work="${1:-build/bench-corpus}"
runs="${RUNS:-5}"

cmake --preset release -DTALMORO_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target talmoro-scan io_floor make_corpus measure walk_bench \
    >/dev/null
bin=build/release
scanner="${SCANNER:-$bin/cli/talmoro-scan}"
floor="$bin/bench/io_floor"
measure="$bin/bench/measure"

mkdir -p "$work"
make_corpus() {  # KIND ARGS...: makes the corpus of that kind once, kept for later runs
    local name="$1"
    [ -f "$work/$name.done" ] && return
    local need_kib=$((1700 * 1024))
    local free_kib
    free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
    if [ "$free_kib" -lt "$need_kib" ]; then
        echo "scan_bench: $work has $((free_kib / 1024)) MiB free; the corpora need about 1.7 GiB" >&2
        exit 1
    fi
    echo "Making the $name corpus in $work/$name ..." >&2
    rm -rf "${work:?}/$name"
    "$bin/bench/make_corpus" "$name" "$work/$name" "${@:2}"
    touch "$work/$name.done"
}
make_corpus large 32 32
make_corpus small 1000 100 4096

target_for() {  # CORPUS
    if [ "$1" = small ] && [ "$(nproc)" -ge 2 ]; then echo 0.7; else echo 1.25; fi
}

printf '%-9s %-7s %6s %8s %8s %8s %8s %7s %10s %10s\n' condition corpus load "floor s" \
    "scan s" "floor cpu" "scan cpu" ratio "floor KiB" "scan KiB"
verdict=0
for condition in "${conditions[@]}"; do
    start_load "$condition" || continue
    for corpus in large small; do
        {
            read -r floor_s floor_cpu floor_kib
            read -r scan_s scan_cpu scan_kib
        } < <(paired "$floor" "$work/$corpus" -- "$scanner" "$work/$corpus")
        ratio=$(awk -v a="$scan_s" -v b="$floor_s" 'BEGIN { printf "%.2f", a / b }')
        printf '%-9s %-7s %6s %8s %8s %8s %8s %6sx %10s %10s\n' "$condition" "$corpus" \
            "$(load_average)" "$floor_s" "$scan_s" "$floor_cpu" "$scan_cpu" "$ratio" \
            "$floor_kib" "$scan_kib"
        if [ "$condition" = quiet ] &&
            awk -v r="$ratio" -v t="$(target_for "$corpus")" 'BEGIN { exit !(r > t) }'; then
            echo "  above the target of $(target_for "$corpus")x" >&2
            verdict=1
        fi
    done
    stop_load
done
read -r walk_s walk_count < <("$bin/bench/walk_bench" "$work/small" "$((runs * 4))")
printf 'walk alone over the small corpus: %s s for %s candidates (best of %d)\n' \
    "$walk_s" "$walk_count" "$((runs * 4))"
if [ "$verdict" -ne 0 ]; then
    echo "talmoro-scan misses its target against the I/O floor on at least one corpus, quiet."
    exit 1
fi
echo "talmoro-scan meets its targets against the I/O floor on both corpora, quiet."
