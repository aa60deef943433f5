# The conditions the benchmarks run in, sourced by scan_bench.sh and ui_bench.sh. Desktop
# users' machines are rarely idle, so each benchmark runs in every condition named in
# CONDITIONS (default: all three):
#   quiet   nothing started beside the benchmark
#   busy    a busy loop pinned to the second processor
#   pinned  the benchmark and a busy loop both pinned to the first processor
# A condition's commands run as "${pin[@]}" COMMAND...; start_load and stop_load bracket it.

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
