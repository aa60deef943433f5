# The conditions the benchmarks run in, sourced by the benchmark scripts. Desktop users'
# machines are rarely idle, so each benchmark runs in every condition named in CONDITIONS
# (default: the first three):
#   quiet   nothing started beside the benchmark
#   busy    a busy loop pinned to the second processor
#   pinned  the benchmark and a busy loop both pinned to the first processor
#   cold    nothing started beside it, and the page cache dropped before every run, so that
#           every byte comes from the disk (root only; skipped where the machine refuses it).
#           Only for the scripts that measure through paired (scan_bench.sh, archive_bench.sh).
# A condition's commands run as "${pin[@]}" COMMAND...; start_load (false for a condition this
# machine cannot give) and stop_load bracket it, and paired compares commands in it.

conditions=(${CONDITIONS:-quiet busy pinned})
pin=()
load_pid=

drop_cache=false

start_load() {  # CONDITION
    pin=()
    drop_cache=false
    case "$1" in
        quiet) ;;
        cold)
            if ! { sync && echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
                echo "cold: the page cache cannot be dropped here (root only); skipped" >&2
                return 1
            fi
            drop_cache=true
            ;;
        busy) taskset -c 1 sh -c 'while :; do :; done' & load_pid=$! ;;
        pinned)
            taskset -c 0 sh -c 'while :; do :; done' & load_pid=$!
            pin=(taskset -c 0)
            ;;
        *) echo "unknown condition $1 (quiet, busy, pinned or cold)" >&2; exit 2 ;;
    esac
}

stop_load() {
    if [ -n "$load_pid" ]; then
        kill "$load_pid"
        wait "$load_pid" 2>/dev/null || true
        load_pid=
    fi
}
trap stop_load EXIT

# The machine's load average over the last minute, to judge how quiet "quiet" was.
load_average() {
    cut -d ' ' -f 1 /proc/loadavg
}

# Before each run: empties the page cache in the cold condition.
before_run() {
    if $drop_cache; then
        sync
        echo 3 >/proc/sys/vm/drop_caches
    fi
}

# COMMAND -- COMMAND [-- COMMAND...]: runs the commands in turn under "${pin[@]}" "$measure"
# (bench/measure), once to warm the page cache (not when cold) and then $runs times; prints for
# each command, in order and on a line of its own, its best wall time, its least processor time
# (user and system) and its largest memory peak: "SECONDS CPU-SECONDS KIB".
paired() {
    local words=("$@" --) starts=() lengths=() from=0 i k
    for i in "${!words[@]}"; do
        if [ "${words[i]}" = -- ]; then
            starts+=("$from")
            lengths+=($((i - from)))
            from=$((i + 1))
        fi
    done
    if ! $drop_cache; then
        for k in "${!starts[@]}"; do
            "${pin[@]}" "$measure" "${words[@]:${starts[k]}:${lengths[k]}}" >/dev/null
        done
    fi
    for ((i = 0; i < runs; i++)); do
        for k in "${!starts[@]}"; do
            before_run
            echo "$k $("${pin[@]}" "$measure" "${words[@]:${starts[k]}:${lengths[k]}}")"
        done
    done | awk -v n="${#starts[@]}" '
        { k = $1; if (!(k in best) || $2 < best[k]) best[k] = $2
          if (!(k in cpu) || $4 < cpu[k]) cpu[k] = $4
          if ($3 > peak[k]) peak[k] = $3 }
        END { for (k = 0; k < n; k++) printf "%.3f %.3f %d\n", best[k], cpu[k], peak[k] }'
}
