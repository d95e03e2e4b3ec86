#!/usr/bin/env bash
# Runs two builds of zekdemo headless on the same data, once with sound and once
# silent, and compares every frame, every byte of sound and every trace line. Used to
# show that a change to the machine or the hosts leaves the show exactly as it was.
#
#   scripts/compare_runs.sh OLD_ZEKDEMO NEW_ZEKDEMO DATA_DIR [NEW_OPTION...]
#
# Options after DATA_DIR go to the new build alone: with "--inspector-sheets none",
# the new run is looked at by the inspector at every frame.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 OLD_ZEKDEMO NEW_ZEKDEMO DATA_DIR [NEW_OPTION...]" >&2
    exit 2
fi
old=$1 new=$2 data=$3
shift 3
new_options=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for input in "0:c" "0:space"; do
    for build in old new; do
        binary=$old
        options=()
        if [ "$build" = new ]; then
            binary=$new
            options=("${new_options[@]}")
        fi
        out="$work/$build"
        rm -rf "$out" && mkdir -p "$out"
        "$binary" --headless --data "$data" --input "$input" --frames "$out/frames" \
            --wav "$out/show.wav" --trace "$out/trace.jsonl" ${options[@]+"${options[@]}"} >"$out/console.txt"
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
