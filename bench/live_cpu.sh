#!/usr/bin/env bash
# What the live window costs the processor, under Xvfb at 1280x960: at the still setup
# screen, during the show in the 960x720 window that the program opens by default
# (each 30 s and the whole show), and fullscreen. Prints figures, for zekdemo and for
# the X server; asserts nothing.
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
    local hz n=0 ticks=0 x_ticks=0
    hz=$(getconf CLK_TCK)
    while [ "$windows" -eq 0 ] || [ "$n" -lt "$windows" ]; do
        local before x_before after x_after
        before=$(cpu_ticks "$pid")
        x_before=$(cpu_ticks "$XVFB_PID")
        sleep 30
        after=$(cpu_ticks "$pid")
        x_after=$(cpu_ticks "$XVFB_PID")
        kill -0 "$pid" 2>/dev/null && [ "$after" -gt 0 ] || break  # ended within the span
        printf '%-10s show, seconds %3d to %3d:   %5s %% of a core\n' "$label" $((n * 30)) $((n * 30 + 30)) \
            "$(awk -v t="$((after - before))" -v hz="$hz" 'BEGIN { printf "%.1f", 100 * t / hz / 30 }')"
        n=$((n + 1))
        ticks=$((ticks + after - before))
        x_ticks=$((x_ticks + x_after - x_before))
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$n" -gt 0 ] || return 0
    awk -v t="$ticks" -v x="$x_ticks" -v s="$((n * 30))" -v hz="$hz" -v l="$label" \
        'BEGIN { printf "%-10s show, average over %3d s: %5.1f %% of a core (the X server: %.1f %%)\n", l, s, 100 * t / hz / s, 100 * x / hz / s }'
}

measure_run window 0
measure_run fullscreen 1 --fullscreen
