# Shared by the live benchmarks: a private X server (Xvfb) for the window, a sound
# server of our own (PulseAudio), and the processor time of a process. Sourced, not
# run.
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

# pulse_start DIR: a PulseAudio server of our own, its files in DIR, with a null sink
# "zek" of the converter's format (so that its monitor gives what the card was given,
# byte for byte), touching no other server; exports PULSE_SERVER and sets PULSE_PID.
pulse_start() {
    local dir=$1
    mkdir -p "$dir/pulse"
    export PULSE_RUNTIME_PATH=$dir/pulse HOME=$dir
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --load="module-null-sink sink_name=zek rate=11364 format=u8 channels=1" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/socket" >"$dir/pulse.log" 2>&1 &
    PULSE_PID=$!
    export PULSE_SERVER=unix:$dir/pulse/socket
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "PulseAudio did not start:" >&2
    cat "$dir/pulse.log" >&2
    return 1
}

pulse_stop() {
    [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
    PULSE_PID=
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
