#!/usr/bin/env bash
# Checks zekdemo as a user gets it, from a build directory (build/ by default):
# `cmake --install` into a temporary DESTDIR lays out every file; the installed
# zekdemo, started from an empty directory, finds the installed data set and plays
# the whole show, the same trace line for line as the build's own program, also once
# the prefix is moved elsewhere; started as the desktop entry says, it opens its
# window on the installed set; the man pages render without a warning and name every
# option; the desktop entry and the metainfo validate; the Debian package builds,
# lintian finds no error in it, and its programs, unpacked with dpkg -x, play the
# whole show. test.sh runs it after the GCC build.
#
#   scripts/check_install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check_install: $*" >&2
    exit 1
}

zek_compile "$build" zekdemo zekdata zeksheet zek_free_data zek_icons >/dev/null

echo "-- cmake --install into a DESTDIR"
DESTDIR=$work/dest cmake --install "$build" --prefix /usr >/dev/null
prefix=$work/dest/usr
expected=(bin/zekdemo bin/zekdata bin/zeksheet
    share/man/man1/zekdemo.1 share/man/man1/zekdata.1 share/man/man1/zeksheet.1
    share/applications/org.zekdemo.zekdemo.desktop share/metainfo/org.zekdemo.zekdemo.metainfo.xml
    share/doc/zekdemo/README.md share/doc/zekdemo/LICENSE share/doc/zekdemo/data-files.md)
while read -r name; do expected+=("share/zekdemo/data/$name"); done < <("$build/tools/zekdata/zekdata" --list)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/zekdemo.png"); done
for file in "${expected[@]}"; do [ -s "$prefix/$file" ] || fail "cmake --install left out $file"; done
for program in zekdemo zekdata zeksheet; do [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"; done
# The description of the formats is where zekdata --help says, under the prefix it was built for.
named=$("$prefix/bin/zekdata" --help | tr '\n' ' ' | grep -oE '/[^ ]*/data-files\.md' || true)
[[ "$named" == */share/doc/zekdemo/data-files.md ]] || fail "zekdata --help names no installed data-files.md: '$named'"
cmp -s "$prefix/share/zekdemo/data/VELTOR01.ZEK" "$build/generated/data/VELTOR01.ZEK" ||
    fail "the installed data set is not the generator's"
# Each icon is a PNG of the size of its folder: the width and height in its header.
for size in 16 24 32 48 64 128 256; do
    header=$(od -An -tu1 -j12 -N12 "$prefix/share/icons/hicolor/${size}x${size}/apps/zekdemo.png" | tr -s ' ')
    wide="0 0 $((size >> 8)) $((size & 255))"
    [ "$header" = " 73 72 68 82 $wide $wide" ] || fail "the ${size}x${size} icon is not ${size}x${size}: $header"
done
# One version everywhere: the project's.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for program in zekdemo zekdata zeksheet; do
    [ "$("$prefix/bin/$program" --version | head -1)" = "$program $version" ] ||
        fail "$program --version is not $version: $("$prefix/bin/$program" --version)"
    "$prefix/bin/$program" --version | grep -q "GPL-2.0-or-later" || fail "$program --version has no licence line"
done
for page in zekdemo zekdata zeksheet; do
    grep -q "^\.TH .* \"zekdemo $version\"" "$prefix/share/man/man1/$page.1" || fail "$page.1 is not of version $version"
done
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.zekdemo.zekdemo.metainfo.xml" ||
    fail "the metainfo's release is not $version"
web=$prefix/share/zekdemo/web
if [ -d "$web" ]; then
    # The page reads its data from data/, a link to the installed set.
    [ -s "$web/index.html" ] && [ -s "$web/main.js" ] && [ -s "$web/zekdemo.wasm" ] && [ -s "$web/zekdemo.js" ] ||
        fail "the installed web page lacks its files"
    [ -L "$web/data" ] && cmp -s "$web/data/VELTORS5.ZEK" "$prefix/share/zekdemo/data/VELTORS5.ZEK" ||
        fail "the installed web page's data/ is not the installed set"
fi
echo "${#expected[@]} files, the web page $([ -d "$web" ] && echo "too" || echo "not built")"

# play_whole_show NAME PROGRAM DATA_DIR: runs PROGRAM headless from an empty directory;
# its one line on standard error names DATA_DIR, and its trace is the build's own.
reference=$work/reference.jsonl
"$build/host/zekdemo" --headless --data "$build/generated/data" --trace "$reference" >/dev/null
grep -q '"event":"exit","status":0' "$reference" || fail "the build's own program did not play the whole show"
play_whole_show() {
    local name=$1 program=$2 data=$3
    local here=$work/empty-$name
    mkdir -p "$here"
    (cd "$here" && "$program" --headless --trace trace.jsonl >/dev/null 2>stderr.txt) ||
        fail "$name: zekdemo ended with status $?: $(cat "$here/stderr.txt")"
    [ "$(cat "$here/stderr.txt")" = "zekdemo: no data files in the current directory; using the installed set in $data" ] ||
        fail "$name: standard error is not the one line naming $data: $(cat "$here/stderr.txt")"
    cmp -s "$here/trace.jsonl" "$reference" || fail "$name: the trace is not the whole show's"
    echo "$name: the whole show ($(grep -c scene_start "$reference") scenes, $(tail -1 "$reference"))"
}

echo "-- the installed zekdemo from an empty directory"
play_whole_show installed "$prefix/bin/zekdemo" "$prefix/share/zekdemo/data"
mkdir -p "$work/moved/elsewhere"
mv "$prefix" "$work/moved/elsewhere/prefix"
prefix=$work/moved/elsewhere/prefix
play_whole_show moved-prefix "$prefix/bin/zekdemo" "$prefix/share/zekdemo/data"

echo "-- from the desktop entry, in a window on a private X server"
desktop=$prefix/share/applications/org.zekdemo.zekdemo.desktop
command=$(sed -n 's/^Exec=//p' "$desktop")
if command -v xvfb-run >/dev/null; then
    home=$work/home
    mkdir -p "$home"
    # The menu starts it in the home directory, on the desktop's PATH. It waits at its
    # setup screen; once that is on screen, timeout passes SIGTERM to the X server and
    # the program (its process group), and the program leaves through the show's exit.
    (cd "$home" && HOME=$home PATH=$prefix/bin:$PATH SDL_AUDIODRIVER=dummy exec timeout -s TERM 60 \
        xvfb-run -a -s "-screen 0 1280x1024x24" $command --trace "$home/trace.jsonl" >/dev/null 2>"$home/stderr.txt") &
    launched=$!
    for _ in $(seq 600); do
        grep -qs '"event":"mode"' "$home/trace.jsonl" && break
        kill -0 "$launched" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$launched" 2>/dev/null || true
    status=0
    wait "$launched" || status=$?
    grep -q "using the installed set in $prefix/share/zekdemo/data" "$home/stderr.txt" ||
        fail "the desktop's zekdemo did not take the installed set: $(cat "$home/stderr.txt")"
    grep -q '"event":"mode"' "$home/trace.jsonl" || fail "the desktop's zekdemo showed nothing: $(cat "$home/stderr.txt")"
    grep -q "no display" "$home/stderr.txt" && fail "the desktop's zekdemo opened no window"
    echo "$command: a window on the installed set (ended by SIGTERM, status $status)"
else
    echo "SKIP: xvfb-run (package xvfb) is not installed"
fi

echo "-- man pages, desktop entry, metainfo"
for page in "$prefix"/share/man/man1/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
done
# Every option that --help names is in the man page.
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/zekdemo.1" 2>/dev/null)
for option in $("$prefix/bin/zekdemo" --help | grep -oE '^  --[a-z-]+'); do
    grep -qe "$option" <<<"$text" || fail "zekdemo.1 does not name $option"
done
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/zekdata.1" 2>/dev/null)
for option in --list --check --version --help; do
    grep -qe "$option" <<<"$text" || fail "zekdata.1 does not name $option"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.zekdemo.zekdemo.metainfo.xml" >/dev/null ||
    fail "appstreamcli: $(appstreamcli validate --no-net "$prefix/share/metainfo/org.zekdemo.zekdemo.metainfo.xml")"
echo "man pages render cleanly; desktop entry and metainfo valid"

echo "-- the Debian package"
deb=$(scripts/package.sh "$build" "$work/deb" | tail -1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"
dpkg-deb -c "$deb" >"$work/contents.txt"
for file in usr/bin/zekdemo usr/share/zekdemo/data/VELTORS5.ZEK usr/share/man/man1/zekdemo.1.gz \
    usr/share/doc/zekdemo/copyright usr/share/doc/zekdemo/changelog.Debian.gz \
    usr/share/applications/org.zekdemo.zekdemo.desktop usr/share/icons/hicolor/48x48/apps/zekdemo.png; do
    grep -q " \./$file\$" "$work/contents.txt" || fail "the package lacks $file"
done
echo "$(basename "$deb"): $(grep -vc '/$' "$work/contents.txt") files, $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends
lintian --fail-on error "$deb" 2>/dev/null || fail "lintian finds errors in $deb"
dpkg -x "$deb" "$work/unpacked"
play_whole_show unpacked "$work/unpacked/usr/bin/zekdemo" "$work/unpacked/usr/share/zekdemo/data"
echo "Installation checks passed."
