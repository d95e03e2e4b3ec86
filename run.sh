#!/usr/bin/env bash
# Builds zekdemo, writes the free data set into ./data when it is missing, and runs
# the show: in a window with sound when one can be opened, otherwise headless,
# rendering it into ./out as a video. Extra arguments go to zekdemo. With --web, builds
# the show as a web page and serves it instead.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

# ./run.sh --web [--build-only]: the show as a web page in build-web/site/, served on
# http://127.0.0.1:8080/ (any static web server can serve that folder instead).
if [ "${1:-}" = "--web" ]; then
    shift
    build_only=no
    for argument in "$@"; do
        case $argument in
        --build-only) build_only=yes ;;
        *) echo "run.sh --web: unknown option $argument (only --build-only)" >&2; exit 2 ;;
        esac
    done
    zek_install_packages "${ZEK_PACKAGES[@]}" "${ZEK_WEB_PACKAGES[@]}"
    scripts/build_web.sh
    [ "$build_only" = yes ] && exit 0
    echo "Open http://127.0.0.1:8080/ in a browser; Ctrl+C stops the server."
    exec python3 scripts/serve_web.py --port 8080 build-web/site
fi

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

# Files of your own may be of another length or hold values the show cannot use: say
# so before the show starts (it plays them all the same).
report=$(mktemp)
if ! build/tools/zekdata/zekdata --check data >"$report"; then
    echo "The files in ./data are not all as the show expects (docs/data-files.md):"
    grep -v ', ok$' "$report" || true
fi
rm -f "$report"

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
