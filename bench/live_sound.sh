#!/usr/bin/env bash
# Plays the whole show live in a window under Xvfb, its sound into a PulseAudio null
# sink at the converter's own format (unsigned 8-bit mono at 11,364 Hz), records the
# sink with parec, and sets the recording against the WAV the same run wrote: prints
# the gaps and the dropped and repeated bytes, then what the ring did by its own count
# (ZEK_SOUND_REPORT). Then, as the floor under those figures, the same WAV played
# plainly into the same sink by bench/wav_player (no ring, no machine, nothing
# corrected), recorded and compared the same way: the gaps it has are the sound
# server's own. Asserts nothing.
#
#   bench/live_sound.sh [ZEKDEMO [DATA_DIR]]
#
# Needs Xvfb, xdotool, pulseaudio and parec (scripts/setup.sh: ZEK_BENCH_PACKAGES),
# and build/bench/sound_match and wav_player. Runs its own PulseAudio, which touches no other.
# KEEP=DIR keeps the run's WAV and trace and the recording there; LISTED=N lists where
# the first N departures are (20 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/xvfb_session.sh
zekdemo=${1:-build/host/zekdemo}
data=${2:-}
for tool in pulseaudio parec; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian packages pulseaudio, pulseaudio-utils)" >&2; exit 1; }
done
for tool in sound_match wav_player; do
    [ -x "build/bench/$tool" ] || { echo "build/bench/$tool is not built" >&2; exit 1; }
done

work=$(mktemp -d)
record_pid=
cleanup() {
    [ -n "$record_pid" ] && kill "$record_pid" 2>/dev/null
    pulse_stop
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
if [ -n "${KEEP:-}" ]; then
    trap 'cp "$work"/show.wav "$work"/recording.raw "$work"/plain.raw "$work"/trace.jsonl "$work"/err "$KEEP"/ 2>/dev/null; cleanup' EXIT
fi
if [ -z "$data" ]; then
    data=$work/data
    build/tools/zekdata/zekdata "$data" >/dev/null
fi
xvfb_start 1280x960

# A sound server of our own, with a sink of the converter's format, so that what is
# recorded is what the card was given, byte for byte.
pulse_start "$work" || exit 1

parec --device=zek.monitor --format=u8 --rate=11364 --channels=1 --raw >"$work/recording.raw" &
record_pid=$!
ZEK_SOUND_REPORT=1 SDL_AUDIODRIVER=pulseaudio "$zekdemo" --data "$data" --wav "$work/show.wav" --trace "$work/trace.jsonl" \
    >/dev/null 2>"$work/err" &
show_pid=$!
wait_for_window "mEga-LAmE ZeK deMo" || { echo "no window appeared:"; cat "$work/err"; exit 1; }
sleep 3  # a sound server can take a moment to start a new stream
xdotool key c
echo "Playing the whole show (about two minutes)..."
wait "$show_pid" || { echo "zekdemo ended with status $?:"; cat "$work/err"; }
sleep 1  # what the card still held
kill "$record_pid"
wait "$record_pid" 2>/dev/null || true
record_pid=

echo "The recording of the card's sound against the run's own WAV:"
build/bench/sound_match "$work/show.wav" "$work/recording.raw" "${LISTED:-20}"
echo "What the ring did, by its own count:"
grep 'live sound:' "$work/err" || echo "(no report: the run had no sound device)"

echo "The floor: the same WAV played plainly into the same sink (about two minutes)..."
parec --device=zek.monitor --format=u8 --rate=11364 --channels=1 --raw >"$work/plain.raw" &
record_pid=$!
SDL_AUDIODRIVER=pulseaudio build/bench/wav_player "$work/show.wav" || echo "wav_player ended with status $?"
kill "$record_pid"
wait "$record_pid" 2>/dev/null || true
record_pid=
build/bench/sound_match "$work/show.wav" "$work/plain.raw" "${LISTED:-20}"
