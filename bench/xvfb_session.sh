# Shared by the live benchmarks: a private X server (Xvfb) for the window, and the
# processor time of a process. Sourced, not run.
# shellcheck shell=bash

# xvfb_start WIDTHxHEIGHT: starts Xvfb on a free display, exports DISPLAY, and sets
# XVFB_PID.
xvfb_start() {
    local size=$1
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed (Debian package xvfb)" >&2; return 1; }
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
    XVFB_PID=$!
    local number
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
}

xvfb_stop() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

# cpu_ns PID: the processor time that the threads of a process have had so far, in
# nanoseconds, as the scheduler counts it. (The user and system times in
# /proc/PID/stat are sampled at the clock tick, and a process that wakes 70 times a
# second, as the window does, is charged by where its wakes fall against the ticks:
# on this two-core VM, half as much again as the scheduler counts.)
cpu_ns() {
    { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{ ns += $1 } END { printf "%.0f\n", ns }'
}

# cpu_percent PID SECONDS: the share of one core that the process uses over the next
# SECONDS, as a percentage with one decimal.
cpu_percent() {
    local pid=$1 seconds=$2 before after
    before=$(cpu_ns "$pid")
    sleep "$seconds"
    after=$(cpu_ns "$pid")
    awk -v t="$((after - before))" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / 1e9 / s }'
}

# wait_for_window NAME: until a window of that name is mapped (at most 20 s).
wait_for_window() {
    xdotool search --sync --onlyvisible --name "$1" >/dev/null 2>&1 &
    local waiter=$!
    for _ in $(seq 200); do
        kill -0 "$waiter" 2>/dev/null || return 0
        sleep 0.1
    done
    kill "$waiter" 2>/dev/null
    return 1
}
