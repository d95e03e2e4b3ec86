#!/usr/bin/env bash
# Builds zekdemo, writes the free data set into ./data when it is missing, and runs
# the show: in a window with sound when there is a display, otherwise headless,
# rendering it into ./out. Extra arguments go to zekdemo.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zek_install_packages
zek_build build -DZEK_BUILD_TESTS=OFF

if [ -x build/tools/zekdata/zekdata ] && ! ls data/VELTORS5.ZEK >/dev/null 2>&1; then
    echo "Writing the data files into ./data"
    build/tools/zekdata/zekdata data
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/host/zekdemo --data data "$@"
fi

echo "No display: running the show headless and rendering it into ./out"
mkdir -p out
status=0
build/host/zekdemo --headless --data data --frames out/frames --wav out/zekdemo.wav \
    --trace out/trace.jsonl "$@" || status=$?
echo "Frames in out/frames, sound in out/zekdemo.wav, events in out/trace.jsonl"
exit "$status"
