#!/usr/bin/env bash
# Builds the web page into build-web/site/: the show for WebAssembly (Debian's
# emscripten), the page's files, and the free data set in site/data/. A native build
# in build/ comes first: it converts the font and writes the data set, since a
# browser build runs no tool of its own. Prints the size of the module and its script.
#
#   scripts/build_web.sh        (run.sh --web and test.sh call it)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

# Emscripten's optimiser runs on Node and needs Debian's Node modules (acorn).
export NODE_PATH=/usr/share/nodejs

# A native build that is already there keeps its options (test.sh's has the tests).
if [ -f build/CMakeCache.txt ]; then zek_configure build; else zek_configure build -DZEK_BUILD_TESTS=OFF; fi
zek_compile build zekdata zek_font

emcmake cmake -S . -B build-web -DZEK_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
    -DZEK_FONT_CPP="$PWD/build/generated/vga_rom_font.cpp" >/dev/null
zek_compile build-web

site=build-web/site
rm -rf "$site/data"
mkdir -p "$site/data"
build/tools/zekdata/zekdata "$site/data" >/dev/null

wasm=$(stat -c %s "$site/zekdemo.wasm")
js=$(stat -c %s "$site/zekdemo.js")
echo "Web page in $site: zekdemo.wasm $wasm bytes + zekdemo.js $js bytes = $((wasm + js)) bytes" \
    "(without the data files)"
