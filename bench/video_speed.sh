#!/usr/bin/env bash
# How long zekdemo takes to render the whole show to a video, headless, by the wall
# clock and the processor time of zekdemo and its ffmpeg together: the default
# 640x480 H.264 at 70.086 frames a second, and 1080p at 60 frames a second with the
# sound at 48 kHz. With a second program (OLD), the default video by it too, in turn,
# for comparison. Prints figures; judges nothing.
#
#   bench/video_speed.sh [ZEKDEMO [DATA [OLD]]]
set -euo pipefail
cd "$(dirname "$0")/.."
zekdemo=${1:-build/host/zekdemo}
data=${2:-data}
old=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {
    local what=$1 program=$2
    shift 2
    local started ended
    started=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$work/time" "$program" --headless --data "$data" "$@" 2>/dev/null >/dev/null
    ended=$(date +%s.%N)
    read -r user system <"$work/time"
    printf '%-52s %6.1f s by the clock, %6.1f s of processor time\n' "$what" \
        "$(echo "$ended - $started" | bc)" "$(echo "$user + $system" | bc)"
}

render "640x480 at 70.086 fps (the default)" "$zekdemo" --video "$work/default.mp4"
[ -n "$old" ] && render "640x480 at 70.086 fps, by $old" "$old" --video "$work/old.mp4"
render "1440x1080 at 60 fps, 48 kHz (--video-size 1080p)" "$zekdemo" --video "$work/1080p.mp4" \
    --video-size 1080p --video-fps 60
render "1440x1080 at 60 fps, CRT look" "$zekdemo" --video "$work/crt.mp4" --video-size 1080p --video-fps 60 \
    --look crt
