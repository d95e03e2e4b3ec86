#!/usr/bin/env bash
# Runs two builds of zekdemo headless on the same data, once with sound and once
# silent, and compares every frame, every byte of sound and every trace line. Used to
# show that a change to the machine or the hosts leaves the show exactly as it was.
#
#   scripts/compare_runs.sh OLD_ZEKDEMO NEW_ZEKDEMO DATA_DIR
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 OLD_ZEKDEMO NEW_ZEKDEMO DATA_DIR" >&2
    exit 2
fi
old=$1 new=$2 data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for input in "0:c" "0:space"; do
    for build in old new; do
        binary=$old
        [ "$build" = new ] && binary=$new
        out="$work/$build"
        rm -rf "$out" && mkdir -p "$out"
        "$binary" --headless --data "$data" --input "$input" --frames "$out/frames" \
            --wav "$out/show.wav" --trace "$out/trace.jsonl" >"$out/console.txt"
        (cd "$out/frames" && find . -name '*.png' -print0 | sort -z | xargs -0 sha256sum) >"$out/frames.sha256"
    done
    for file in frames.sha256 show.wav trace.jsonl console.txt; do
        if cmp -s "$work/old/$file" "$work/new/$file"; then
            echo "input $input: $file identical"
        else
            echo "input $input: $file DIFFERS"
            status=1
        fi
    done
    echo "input $input: $(wc -l <"$work/new/frames.sha256") frames compared"
done
exit "$status"
