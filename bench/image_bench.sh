#!/usr/bin/env bash
# The disk image benchmark: talmoro-scan over disk images against the same files as folders, on
# two corpora made with dosfstools, mtools and sfdisk:
#   floppies  40 floppy images of 1.44 MB (FAT12), 28 programs of 48 KiB each in two folders
#   hdd       one hard-disk image of 64 MiB with a FAT16 partition, 600 programs of 64 KiB
# and, beside each, the very files extracted into folders. Each command runs once to warm the
# page cache, then RUNS times (default 5), the two in turn; the best wall time counts. Reading
# an image should cost about what reading its files as a folder costs: the ratio says how close.
#
#   bench/image_bench.sh [WORKDIR]     (corpus in WORKDIR, default build/bench-images; reused)
set -euo pipefail
cd "$(dirname "$0")/.."

work="${1:-build/bench-images}"
runs="${RUNS:-5}"
export MTOOLS_SKIP_CHECK=1

cmake --preset release -DTALMORO_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target talmoro-scan measure >/dev/null
scanner=build/release/cli/talmoro-scan
measure=build/release/bench/measure

# FOLDER COUNT KIB: COUNT program-like files of KIB KiB each in FOLDER, half under GAMES and
# half under UTILS, from random bytes (which hold no signature).
fill() {
    local folder="$1" count="$2" kib="$3" i
    mkdir -p "$folder/GAMES" "$folder/UTILS"
    for ((i = 0; i < count; i++)); do
        head -c "$((kib * 1024))" /dev/urandom >"$folder/$([ $((i % 2)) = 0 ] && echo GAMES || echo UTILS)/PROG$i.EXE"
    done
}

if [ ! -f "$work/done" ]; then
    echo "Making the corpora in $work ..." >&2
    rm -rf "${work:?}"
    mkdir -p "$work/floppies/images" "$work/floppies/folders" "$work/hdd/image" "$work/hdd/folder"
    for ((d = 1; d <= 40; d++)); do
        fill "$work/floppies/folders/DISK$d" 28 48
        image="$work/floppies/images/DISK$d.IMA"
        mkfs.fat -C "$image" 1440 >/dev/null
        mcopy -s -i "$image" "$work/floppies/folders/DISK$d"/* ::/
    done
    fill "$work/hdd/folder" 600 64
    disk="$work/hdd/image/C.HDD"
    truncate -s 64M "$disk"
    echo 'start=2048, type=6' | sfdisk -q "$disk"
    part="$work/hdd/part.img"
    mkfs.fat -F 16 -C "$part" $(((64 * 1024 - 1024))) >/dev/null
    mcopy -s -i "$part" "$work/hdd/folder"/* ::/
    dd if="$part" of="$disk" bs=1M seek=1 conv=notrunc status=none
    rm "$part"
    touch "$work/done"
fi

# COMMAND...: the best wall time of RUNS runs after one to warm up, and the memory peak.
best() {
    "$measure" "$@" >/dev/null
    for ((i = 0; i < runs; i++)); do "$measure" "$@"; done |
        awk '{ if (NR == 1 || $1 < best) best = $1; if ($2 > peak) peak = $2 }
             END { printf "%.3f %d\n", best, peak }'
}

printf '%-9s %10s %10s %7s %12s %12s\n' corpus "folders s" "images s" ratio "folders KiB" "images KiB"
for corpus in floppies hdd; do
    case "$corpus" in
        floppies) folders="$work/floppies/folders" images="$work/floppies/images" ;;
        hdd) folders="$work/hdd/folder" images="$work/hdd/image" ;;
    esac
    read -r folder_s folder_kib < <(best "$scanner" "$folders")
    read -r image_s image_kib < <(best "$scanner" "$images")
    printf '%-9s %10s %10s %7s %12s %12s\n' "$corpus" "$folder_s" "$image_s" \
        "$(awk -v a="$image_s" -v b="$folder_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
        "$folder_kib" "$image_kib"
done
