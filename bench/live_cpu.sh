#!/usr/bin/env bash
# What the live window costs the processor, under Xvfb at 1280x960: at the still setup
# screen, during the show in the 960x720 window that the program opens by default
# (each 30 s and the whole show), paused and stepping, fullscreen, and with the CRT
# look. Prints figures, for zekdemo and for
# the X server; asserts nothing. First it measures the floor under them, an SDL window
# that only wakes at the show's frame rate and looks at its events (bench/idle_window):
# this machine's speed changes from hour to hour, and the figures of one run are best
# read against each other.
#
#   bench/live_cpu.sh [ZEKDEMO [DATA_DIR]]
#
# Needs Xvfb and xdotool (scripts/setup.sh: ZEK_BENCH_PACKAGES). The sound goes to
# SDL's dummy device, which plays at the sound card's pace and costs what a card's
# callback costs.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb_session.sh
zekdemo=${1:-build/host/zekdemo}
data=${2:-}
work=$(mktemp -d)
trap 'xvfb_stop; rm -rf "$work"' EXIT
if [ -z "$data" ]; then
    data=$work/data
    build/tools/zekdata/zekdata "$data" >/dev/null
fi
xvfb_start 1280x960
export SDL_AUDIODRIVER=dummy
title="mEga-LAmE ZeK deMo"

idle=build/bench/idle_window
if [ -x "$idle" ]; then
    "$idle" 2>"$work/err" &
    idle_pid=$!
    wait_for_window "idle window" || { echo "no idle window appeared:"; cat "$work/err"; exit 1; }
    sleep 2
    printf '%-10s nothing but 70 wakes a second, 30 s: %5s %% of a core\n' "floor" "$(cpu_percent "$idle_pid" 30)"
    kill "$idle_pid"
    wait "$idle_pid" 2>/dev/null || true
fi

# measure_run LABEL WINDOWS [OPTION...]: starts the window, measures the setup screen,
# presses c, and measures the show in up to WINDOWS spans of 30 s (0: to its end).
measure_run() {
    local label=$1 windows=$2
    shift 2
    "$zekdemo" --data "$data" "$@" >/dev/null 2>"$work/err" &
    local pid=$!
    wait_for_window "$title" || { echo "no window appeared:"; cat "$work/err"; exit 1; }
    sleep 2
    printf '%-10s setup screen, 30 s:         %5s %% of a core\n' "$label" "$(cpu_percent "$pid" 30)"
    xdotool key c
    sleep 1
    # Read about every second, so that the span in which the show ends counts up to
    # its last second.
    local start x_start t_start last x_last t_last span=0 span_start t_span now x_now t_now
    start=$(cpu_ns "$pid")
    x_start=$(cpu_ns "$XVFB_PID")
    t_start=$(date +%s%N)
    last=$start x_last=$x_start t_last=$t_start span_start=$start t_span=$t_start
    while [ "$windows" -eq 0 ] || [ "$span" -lt "$windows" ]; do
        sleep 1
        now=$(cpu_ns "$pid")
        x_now=$(cpu_ns "$XVFB_PID")
        t_now=$(date +%s%N)
        kill -0 "$pid" 2>/dev/null && [ "$now" -gt 0 ] || break  # the show has ended
        last=$now x_last=$x_now t_last=$t_now
        if [ $((t_now - t_span)) -ge 30000000000 ]; then
            printf '%-10s show, seconds %3d to %3d:   %5s %% of a core\n' "$label" $(((t_span - t_start) / 1000000000)) \
                $(((t_now - t_start) / 1000000000)) \
                "$(awk -v t="$((now - span_start))" -v w="$((t_now - t_span))" 'BEGIN { printf "%.1f", 100 * t / w }')"
            span_start=$now t_span=$t_now
            span=$((span + 1))
        fi
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$t_last" -gt "$t_start" ] || return 0
    awk -v t="$((last - start))" -v x="$((x_last - x_start))" -v w="$((t_last - t_start))" -v l="$label" \
        'BEGIN { printf "%-10s show, average over %3d s: %5.1f %% of a core (the X server: %.1f %%)\n", l, w / 1e9, 100 * t / w, 100 * x / w }'
}

# measure_paused: the show paused in scene B, then a frame stepped on every half
# second, each for 30 s.
measure_paused() {
    "$zekdemo" --data "$data" >/dev/null 2>"$work/err" &
    local pid=$!
    wait_for_window "$title" || { echo "no window appeared:"; cat "$work/err"; exit 1; }
    sleep 1
    xdotool key c
    sleep 8
    xdotool key Pause
    sleep 1
    printf '%-10s paused in scene B, 30 s:    %5s %% of a core\n' paused "$(cpu_percent "$pid" 30)"
    ( for _ in $(seq 60); do xdotool key period; sleep 0.5; done ) &
    local stepper=$!
    printf '%-10s a step every 0.5 s, 30 s:  %5s %% of a core\n' stepping "$(cpu_percent "$pid" 30)"
    wait "$stepper" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

measure_paused
measure_run window 0
measure_run fullscreen 1 --fullscreen
# The CRT look in the same 960x720 window: drawn by the program on the window's surface
# (at 720 rows, fewer than two a line, it is plain scaling there).
measure_run crt 0 --look crt
