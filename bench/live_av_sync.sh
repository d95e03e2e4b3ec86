#!/usr/bin/env bash
# How far the window's sound is heard from its picture, as a viewer would see and hear
# it. Under Xvfb, with the sound going into a PulseAudio null sink at the converter's
# own format, one ffmpeg captures both the window's area (x11grab, 60 frames a second)
# and the sink's monitor into one file, both on ffmpeg's wall clock. The show is
# played from the setup screen (with c, for sound) to two seconds past the end of
# scene E; then, in the same capture, a clip of white flashes and beeps at the same
# instants is played by ffplay in the same place: what the clip measures is the
# capture's own bias, and the show's figures are best read against it.
#
# At two changes of the picture, (a) the setup screen's text giving way to scene A and
# (b) scene E's text mode giving way to graphics at its end, the picture's moment is
# found from the window's mean brightness in the capture. The run's own trace says in
# which emulated frame the change falls, and so where the sound of that same emulated
# instant lies in the run's own WAV; the WAV's sound around it is then found in the
# capture's sound by cross-correlation (build/bench/av_offset). The offset is the
# moment the sound is heard less the moment the picture appears: positive when the
# sound comes after the picture. The clip's offset is measured the same way at its
# two flashes, and the show's offset less the clip's is the window's own.
#
#   bench/live_av_sync.sh [ZEKDEMO [DATA_DIR]]
#
# RUNS=N repeats the whole measurement N times (1 by default), and prints each run's
# figures, then their least, median and greatest. STALL=1 stops zekdemo (SIGSTOP) for
# 300 ms about 2 s before the end of scene E, then lets it go on (SIGCONT): change (b)
# then tells whether the offset is back after a stall. KEEP=DIR keeps each run's WAV,
# trace, capture and what its figures were read from there, with the clip;
# AGAIN=DIR reads the figures again from runs kept there, without playing anything.
# Prints figures; asserts nothing.
#
# Needs Xvfb, xdotool, pulseaudio and pactl (scripts/setup.sh: ZEK_BENCH_PACKAGES),
# ffmpeg, ffprobe and ffplay (Debian package ffmpeg), and build/bench/av_offset. Runs
# its own PulseAudio, which touches no other. A run takes about a minute and a half.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb_session.sh
zekdemo=${1:-build/host/zekdemo}
data=${2:-}
runs=${RUNS:-1}
stall=${STALL:-0}
again=${AGAIN:-}
for tool in pulseaudio pactl ffmpeg ffprobe ffplay xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh: ZEK_BENCH_PACKAGES, ffmpeg)" >&2; exit 1; }
done
[ -x build/bench/av_offset ] || { echo "build/bench/av_offset is not built" >&2; exit 1; }
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "RUNS must be a whole number above 0" >&2; exit 2; }

work=$(mktemp -d)
show_pid=
capture_pid=
stall_pid=
cleanup() {
    [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null
    [ -n "$show_pid" ] && kill -CONT "$show_pid" 2>/dev/null && kill "$show_pid" 2>/dev/null
    [ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null
    pulse_stop
    xvfb_stop
    if [ -n "${KEEP:-}" ] && [ -z "$again" ]; then
        mkdir -p "$KEEP"
        cp -r "$work"/run* "$work"/clip.nut "$work"/clip.wav "$KEEP"/ 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The emulated time at the start of frame F, in seconds (800 dots a line, 449 lines a
# frame, at 25.175 MHz).
frame_seconds() { awk -v f="$1" 'BEGIN { printf "%.6f", f * 359200 / 25175000 }'; }
# The frame of the first trace line of FILE that holds TEXT.
trace_frame() { grep -F -m1 "$2" "$1" | sed 's/.*"frame":\([0-9]*\).*/\1/'; }
now() { date +%s.%N; }
# wait_line FILE TEXT SECONDS: until a line that holds TEXT is in FILE (at most
# SECONDS); prints the wall-clock time at which it was seen.
wait_line() {
    local file=$1 text=$2 limit=$3 start
    start=$(date +%s)
    until grep -q -F "$text" "$file" 2>/dev/null; do
        [ $(($(date +%s) - start)) -lt "$limit" ] || return 1
        sleep 0.02
    done
    now
}
scene_start_a='"event":"scene_start","scene":"A"'
scene_start_e='"event":"scene_start","scene":"E"'
scene_end_e='"event":"scene_end","scene":"E"'

# capture X Y WIDTH HEIGHT FILE: the screen's area and the sink's monitor, both with
# the wall-clock times their demuxers give them (x11grab: when the frame was taken;
# pulse: when the packet's first sample was recorded, by the server's latency), kept
# as they are (-copyts), the frames' to the microsecond. The picture is kept small and
# grey: its brightness is all that is read.
capture() {
    exec ffmpeg -nostdin -hide_banner -loglevel error \
        -thread_queue_size 1024 -f x11grab -draw_mouse 0 -framerate 60 -video_size "$3x$4" -i "$DISPLAY+$1,$2" \
        -thread_queue_size 1024 -f pulse -sample_rate 11364 -channels 1 -i zek.monitor \
        -map 0:v -map 1:a -copyts -fps_mode passthrough -enc_time_base:v 1:1000000 \
        -vf scale=320:240:flags=area,format=gray -c:v ffv1 -c:a pcm_s16le -y "$5"
}

# measure DIR: one run, played and captured; what the figures are read from goes into
# DIR, the moments the script saw into DIR/moments.
measure() {
    local dir=$1
    mkdir -p "$dir"
    "$zekdemo" --data "$data" --wav "$dir/show.wav" --trace "$dir/trace.jsonl" >/dev/null 2>"$dir/err" &
    show_pid=$!
    wait_for_window "mEga-LAmE ZeK deMo" || { echo "no window appeared:"; cat "$dir/err"; exit 1; }
    # shellcheck disable=SC2034  # set by xdotool's --shell output
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name "mEga-LAmE ZeK deMo" | head -1)")"
    capture "$X" "$Y" "$WIDTH" "$HEIGHT" "$dir/capture.nut" 2>"$dir/capture.err" &
    capture_pid=$!
    sleep 5  # the sound server's new streams, and the times it gives the capture, settle
    local key_time e_seen e_end_seen clip_start
    key_time=$(now)
    xdotool key c
    e_seen=$(wait_line "$dir/trace.jsonl" "$scene_start_e" 120) || { echo "scene E did not start:"; cat "$dir/err"; exit 1; }
    if [ "$stall" = 1 ]; then
        (
            sleep "$(awk -v e="$e_seconds" -v s="$e_seen" -v n="$(now)" 'BEGIN { w = s + e - 2 - n; print (w > 0 ? w : 0) }')"
            now >"$dir/stall"
            kill -STOP "$show_pid"
            sleep 0.3
            kill -CONT "$show_pid"
        ) &
        stall_pid=$!
    fi
    e_end_seen=$(wait_line "$dir/trace.jsonl" "$scene_end_e" 60) || { echo "scene E did not end:"; cat "$dir/err"; exit 1; }
    if [ -n "$stall_pid" ]; then
        wait "$stall_pid"
        stall_pid=
    fi
    sleep 2
    kill "$show_pid"
    wait "$show_pid" 2>/dev/null || true
    show_pid=

    # The clip, in the same place, into the same sink, under the same capture.
    sleep 1
    clip_start=$(now)
    SDL_RENDER_DRIVER=software ffplay -hide_banner -loglevel error -nostats -autoexit -noborder \
        -left "$X" -top "$Y" -x "$WIDTH" -y "$HEIGHT" -window_title "clip" "$work/clip.nut" </dev/null \
        >/dev/null 2>"$dir/ffplay.err" || echo "ffplay ended with status $?: $(cat "$dir/ffplay.err")"
    sleep 0.5
    kill "$capture_pid"
    wait "$capture_pid" 2>/dev/null || true
    capture_pid=
    printf 'key_time=%s\ne_end_seen=%s\nclip_start=%s\n' "$key_time" "$e_end_seen" "$clip_start" >"$dir/moments"
}

# analyse DIR CLIP_WAV: a run's figures, from what measure left in DIR, into
# DIR/figures.
analyse() {
    local dir=$1 clip_wav=$2 key_time e_end_seen clip_start
    # shellcheck source=/dev/null
    source "$dir/moments"
    # The capture's frames as 32x24 grey, with their times; its sound as it was
    # recorded, with the time and length of each packet.
    ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$dir/capture.nut" >"$dir/frame_times"
    ffmpeg -nostdin -v error -i "$dir/capture.nut" -map 0:v -vf scale=32:24:flags=area,format=gray \
        -fps_mode passthrough -enc_time_base:v 1:1000000 -f rawvideo -y "$dir/frames.gray"
    ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,size -of csv=p=0 "$dir/capture.nut" >"$dir/audio_packets"
    ffmpeg -nostdin -v error -i "$dir/capture.nut" -map 0:a -c:a copy -f s16le -y "$dir/audio.s16"
    [ "$(stat -c %s "$dir/frames.gray")" -eq $(($(wc -l <"$dir/frame_times") * 32 * 24)) ] ||
        { echo "the capture's frames and their times differ in number"; exit 1; }

    # Where the changes fall in the run's emulated time: each is first shown in the
    # frame after the one in which the trace records it. The picture's change is looked
    # for from just before the key was pressed, and around the moment the end of scene
    # E was seen in the trace; the clip's flashes from a second before they are due.
    local t_a t_b window_a window_b first
    t_a=$(frame_seconds "$(($(trace_frame "$dir/trace.jsonl" "$scene_start_a") + 1))")
    t_b=$(frame_seconds "$(($(trace_frame "$dir/trace.jsonl" "$scene_end_e") + 1))")
    window_a=$(awk -v k="$key_time" 'BEGIN { printf "%.6f:%.6f", k - 0.2, k + 1.5 }')
    window_b=$(awk -v s="$e_end_seen" 'BEGIN { printf "%.6f:%.6f", s - 1, s + 1 }')
    first=$(head -1 "$dir/frame_times")
    local capture_args=("$dir/frames.gray" "$dir/frame_times" "$dir/audio.s16" "$dir/audio_packets")
    {
        build/bench/av_offset "$dir/show.wav" "${capture_args[@]}" "a:$t_a:$window_a:down" "b:$t_b:$window_b:up" || true
        build/bench/av_offset "$clip_wav" "${capture_args[@]}" \
            "$(awk -v c="$clip_start" 'BEGIN { printf "flash1:2:%.6f:%.6f:up", c + 1, c + 3.9 }')" \
            "$(awk -v c="$clip_start" 'BEGIN { printf "flash2:4:%.6f:%.6f:up", c + 3.95, c + 7 }')" |
            grep -v '^capture:\|^its sound:' || true
        awk -v k="$key_time" -v f="$first" 'BEGIN { printf "key c pressed at %.3f s\n", k - f }'
        if [ -f "$dir/stall" ]; then
            awk -v s="$(cat "$dir/stall")" -v f="$first" -v e="$e_end_seen" \
                'BEGIN { printf "zekdemo stopped for 300 ms at %.3f s, %.2f s before the end of scene E was seen\n", s - f, e - s }'
        fi
    } >"$dir/figures"
}

# offset FIGURES NAME: the offset in ms on NAME's line, or nothing when the sound's
# best match is poor (a correlation below 0.9: the capture lost or bent the sound there).
offset() {
    awk -v n="$2:" '$1 == n {
        for (i = 1; i < NF; ++i) {
            if ($i == "offset") o = $(i + 1) + 0
            if ($i == "correlation") c = $(i + 1) + 0
        }
        if (c >= 0.9) print o
    }' "$1"
}

# report RUN DIR: prints a run's figures, and adds them to the summary.
report() {
    local run=$1 f=$2/figures a b c1 c2
    echo "Run $run:"
    sed 's/^/  /' "$f"
    a=$(offset "$f" a) b=$(offset "$f" b) c1=$(offset "$f" flash1) c2=$(offset "$f" flash2)
    if [ -z "$a" ] || [ -z "$b" ] || [ -z "$c1" ] || [ -z "$c2" ]; then
        echo "  run $run: not every offset was found for sure: left out of the summary"
        return 0
    fi
    awk -v a="$a" -v b="$b" -v c1="$c1" -v c2="$c2" -v r="$run" -v summary="$work/summary" 'BEGIN {
        c = (c1 + c2) / 2
        printf "  run %d: show %+.1f ms at (a), %+.1f ms at (b); clip %+.1f ms; show less clip %+.1f ms at (a), %+.1f ms at (b)\n",
            r, a, b, c, a - c, b - c
        printf "%s %s %s %s %s\n", a, b, c, a - c, b - c >> summary
    }'
}

if [ -n "$again" ]; then
    run=0
    for dir in "$again"/run*/; do
        run=$((run + 1))
        analyse "${dir%/}" "$again/clip.wav"
        report "$run" "${dir%/}"
    done
else
    if [ -z "$data" ]; then
        data=$work/data
        build/tools/zekdata/zekdata "$data" >/dev/null
    fi
    # Scene E's length, from a headless run of the same show: it is not paced by the
    # retrace, and the stall is timed from its start.
    "$zekdemo" --headless --data "$data" --input 140:c --trace "$work/headless.jsonl" >/dev/null 2>&1
    e_frames=$(($(trace_frame "$work/headless.jsonl" "$scene_end_e") - $(trace_frame "$work/headless.jsonl" "$scene_start_e")))
    e_seconds=$(frame_seconds "$e_frames")

    # The clip: black, with a white frame for a quarter of a second from 2 s and from
    # 4 s, and a 1 kHz beep over the same spans; its sound also as a WAV of the
    # converter's format, the reference its capture is matched against.
    flashes='gte(t,2)*lt(t,2.25)+gte(t,4)*lt(t,4.25)'
    beeps="aevalsrc=exprs='0.5*sin(2*PI*1000*t)*($flashes)':s=11364:d=7"
    ffmpeg -nostdin -v error -f lavfi -i "color=c=black:s=320x240:r=60:d=7,drawbox=c=white:t=fill:enable='$flashes'" \
        -f lavfi -i "$beeps" -c:v ffv1 -c:a pcm_s16le -y "$work/clip.nut"
    ffmpeg -nostdin -v error -f lavfi -i "$beeps" -c:a pcm_u8 -bitexact -y "$work/clip.wav"

    xvfb_start 1280x960
    # A sound server of our own, with a sink of the converter's format, as in
    # bench/live_sound.sh.
    pulse_start "$work" || exit 1
    export SDL_AUDIODRIVER=pulseaudio

    echo "Scene E lasts $e_frames frames ($e_seconds s) headless; each run takes about a minute and a half."
    [ "$stall" = 1 ] && echo "With a stall of 300 ms, about 2 s before the end of scene E."
    for run in $(seq "$runs"); do
        measure "$work/run$run"
        analyse "$work/run$run" "$work/clip.wav"
        report "$run" "$work/run$run"
    done
fi

[ -s "$work/summary" ] || exit 0
echo "Over $(wc -l <"$work/summary") runs, least / median / greatest, in ms:"
labels=("show at (a), setup to scene A" "show at (b), end of scene E" "clip (mean of its two flashes)"
    "show less clip at (a)" "show less clip at (b)")
for column in 1 2 3 4 5; do
    cut -d' ' -f"$column" "$work/summary" | sort -g | awk -v l="${labels[$((column - 1))]}" '
        { v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "  %-32s %+7.1f %+7.1f %+7.1f\n", l, v[1], m, v[NR] }'
done
