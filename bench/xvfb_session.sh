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

# cpu_ticks PID: user and system time of a process so far, in clock ticks.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}

# cpu_percent PID SECONDS: the share of one core that the process uses over the next
# SECONDS, as a percentage with one decimal.
cpu_percent() {
    local pid=$1 seconds=$2 before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    awk -v t="$((after - before))" -v s="$seconds" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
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
