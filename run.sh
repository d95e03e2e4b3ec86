#!/usr/bin/env bash
# Builds zekdemo, writes the free data set into ./data when it is missing, and runs
# the show: in a window with sound when one can be opened, otherwise headless,
# rendering it into ./out as a video. Extra arguments go to zekdemo.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zek_install_packages "${ZEK_PACKAGES[@]}"
zek_configure build -DZEK_BUILD_TESTS=OFF
zek_compile build zekdemo zekdata

# The free data set fills in whatever of the 21 files ./data lacks; files of your own
# stay as they are.
missing=()
while read -r name; do
    [ -f "data/$name" ] || missing+=("$name")
done < <(build/tools/zekdata/zekdata --list)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Writing the free data set's ${#missing[@]} missing file(s) into ./data"
    generated=$(mktemp -d)
    build/tools/zekdata/zekdata "$generated" >/dev/null
    mkdir -p data
    for name in "${missing[@]}"; do cp "$generated/$name" "data/$name"; done
    rm -rf "$generated"
fi

# Questions about the program go straight to it.
for argument in "$@"; do
    case "$argument" in
    --help | -h | --version) exec build/host/zekdemo "$@" ;;
    esac
done

# A window when one can be opened here; otherwise the show is rendered into ./out.
if build/host/zekdemo --check-display 2>/dev/null; then
    exec build/host/zekdemo --data data "$@"
fi

echo "No display: running the show headless and rendering it into ./out"
mkdir -p out
started=$(mktemp)
trap 'rm -f "$started"' EXIT
status=0
build/host/zekdemo --headless --data data --video out/zekdemo.mp4 --wav out/zekdemo.wav \
    --trace out/trace.jsonl "$@" || status=$?

# What this run wrote, and nothing else.
written=()
describe() {
    local file=$1 what=$2
    if [ -s "$file" ] && [ "$file" -nt "$started" ]; then written+=("$what: $file"); fi
}
describe out/zekdemo.mp4 "the show with its sound"
describe out/zekdemo.wav "the sound alone"
describe out/trace.jsonl "its events"
if [ ${#written[@]} -eq 0 ]; then
    echo "Nothing was written (zekdemo ended with status $status)."
else
    printf '%s\n' "${written[@]}"
    [ "$status" -eq 0 ] || echo "zekdemo ended with status $status."
    echo "Add --frames DIR for every frame as PNG."
fi
exit "$status"
