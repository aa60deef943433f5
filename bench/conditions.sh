# The conditions the benchmarks run in, sourced by scan_bench.sh and ui_bench.sh. Desktop
# users' machines are rarely idle, so each benchmark runs in every condition named in
# CONDITIONS (default: all three):
#   quiet   nothing started beside the benchmark
#   busy    a busy loop pinned to the second processor
#   pinned  the benchmark and a busy loop both pinned to the first processor
# A condition's commands run as "${pin[@]}" COMMAND...; start_load and stop_load bracket it, and
# paired compares commands in it.

conditions=(${CONDITIONS:-quiet busy pinned})
pin=()
load_pid=

start_load() {  # CONDITION
    pin=()
    case "$1" in
        quiet) ;;
        busy) taskset -c 1 sh -c 'while :; do :; done' & load_pid=$! ;;
        pinned)
            taskset -c 0 sh -c 'while :; do :; done' & load_pid=$!
            pin=(taskset -c 0)
            ;;
        *) echo "unknown condition $1 (quiet, busy or pinned)" >&2; exit 2 ;;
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

# COMMAND -- COMMAND [-- COMMAND...]: runs the commands in turn under "${pin[@]}" "$measure"
# (bench/measure), once to warm the page cache and then $runs times; prints for each command, in
# order and on a line of its own, its best wall time, its least processor time (user and system)
# and its largest memory peak: "SECONDS CPU-SECONDS KIB".
paired() {
    local words=("$@" --) starts=() lengths=() from=0 i k
    for i in "${!words[@]}"; do
        if [ "${words[i]}" = -- ]; then
            starts+=("$from")
            lengths+=($((i - from)))
            from=$((i + 1))
        fi
    done
    for k in "${!starts[@]}"; do
        "${pin[@]}" "$measure" "${words[@]:${starts[k]}:${lengths[k]}}" >/dev/null
    done
    for ((i = 0; i < runs; i++)); do
        for k in "${!starts[@]}"; do
            echo "$k $("${pin[@]}" "$measure" "${words[@]:${starts[k]}:${lengths[k]}}")"
        done
    done | awk -v n="${#starts[@]}" '
        { k = $1; if (!(k in best) || $2 < best[k]) best[k] = $2
          if (!(k in cpu) || $4 < cpu[k]) cpu[k] = $4
          if ($3 > peak[k]) peak[k] = $3 }
        END { for (k = 0; k < n; k++) printf "%.3f %.3f %d\n", best[k], cpu[k], peak[k] }'
}
