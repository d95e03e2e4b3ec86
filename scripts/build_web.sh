#!/usr/bin/env bash
# Builds the web page into build-web/site/: the show for WebAssembly (Debian's
# emscripten), the page's files, and the free data set in site/data/. A native build
# in build/ comes first: it converts the font, writes the data set and draws the icon,
# since a browser build runs no tool of its own. Last, the service worker that keeps the
# site for offline play, its version a hash of the site's files: a new build, a new
# worker. Prints the size of the module and its script.
#
#   scripts/build_web.sh        (run.sh --web and test.sh call it)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# Emscripten's optimiser runs on Node and needs Debian's Node modules (acorn).
export NODE_PATH=/usr/share/nodejs

# A native build that is already there keeps its options (test.sh's has the tests).
if [ -f build/CMakeCache.txt ]; then zek_configure build; else zek_configure build -DZEK_BUILD_TESTS=OFF; fi
zek_compile build zekdata zek_font zekicon

emcmake cmake -S . -B build-web -DZEK_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
    -DZEK_FONT_CPP="$PWD/build/generated/vga_rom_font.cpp" >/dev/null
zek_compile build-web

site=build-web/site
rm -rf "$site/data"
mkdir -p "$site/data"
build/tools/zekdata/zekdata "$site/data" >/dev/null
# The icon at the sizes a browser and a phone's home screen ask for (the manifest's).
rm -rf "$site/icons"
mkdir -p "$site/icons"
build/tools/zekicon/zekicon "$site/icons" 32 48 96 144 180 192 512

# Everything the page needs, kept by the worker; the page's own address is "./".
rm -f "$site/sw.js"
files=$(cd "$site" && find . -type f ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort)
version=$(cd "$site" && sha256sum $files | sha256sum | cut -c1-16)
list=$(printf '"./"'; for f in $files; do printf ', "%s"' "$f"; done)
sed -e "s|@VERSION@|$version|" -e "s|@FILES@|$list|" web/sw.js >"$site/sw.js"

wasm=$(stat -c %s "$site/zekdemo.wasm")
js=$(stat -c %s "$site/zekdemo.js")
echo "Web page in $site: zekdemo.wasm $wasm bytes + zekdemo.js $js bytes = $((wasm + js)) bytes" \
    "(without the data files)"
