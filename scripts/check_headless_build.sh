#!/usr/bin/env bash
# Builds zekdemo and the tests with the window switched off (-DZEK_WINDOW=OFF) where
# SDL's and X11's development files cannot be seen: in a mount namespace of its own,
# over which empty directories hide their headers, CMake packages, pkg-config files
# and link libraries. The headless program, the tools and every test that opens no
# window must build without them, and zekdemo must not link them.
#
#   scripts/check_headless_build.sh [BUILD_DIR]     (test.sh calls it; needs root)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-headless}
source scripts/setup.sh

hidden=(/usr/include/SDL2 /usr/include/x86_64-linux-gnu/SDL2 /usr/lib/x86_64-linux-gnu/cmake/SDL2 /usr/include/X11)
hidden_files=(/usr/lib/x86_64-linux-gnu/pkgconfig/sdl2.pc /usr/lib/x86_64-linux-gnu/pkgconfig/x11.pc
    /usr/lib/x86_64-linux-gnu/libSDL2.so /usr/lib/x86_64-linux-gnu/libX11.so /usr/bin/sdl2-config)

build() {
    set -euo pipefail
    local mount
    for mount in "${hidden[@]}"; do
        if [ -d "$mount" ]; then mount -t tmpfs -o ro,size=4k none "$mount"; fi
    done
    for mount in "${hidden_files[@]}"; do
        if [ -e "$mount" ]; then mount --bind /dev/null "$mount"; fi
    done
    if [ -e /usr/include/SDL2/SDL.h ] || [ -e /usr/include/X11/Xlib.h ]; then
        echo "SDL's or X11's headers are still in sight" >&2
        return 1
    fi
    rm -rf "$dir"
    zek_configure "$dir" -DZEK_WINDOW=OFF -DZEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug
    zek_compile "$dir"
}

if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
    export dir
    export -f build zek_configure zek_compile
    hidden_list=${hidden[*]} hidden_file_list=${hidden_files[*]} \
        unshare --mount --propagation private bash -c \
        'hidden=($hidden_list); hidden_files=($hidden_file_list); build'
    echo "Built $dir with the window off, SDL's and X11's development files out of sight."
else
    echo "Cannot hide SDL's and X11's files here (needs root and mount namespaces): building with the window off as it is."
    rm -rf "$dir"
    zek_configure "$dir" -DZEK_WINDOW=OFF -DZEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=Debug
    zek_compile "$dir"
fi

if ldd "$dir/host/zekdemo" | grep -E "libSDL2|libX11"; then
    echo "zekdemo built with the window off links SDL or X11" >&2
    exit 1
fi
out=$("$dir/host/zekdemo" 2>&1 && echo "status 0" || echo "status $?")
echo "$out" | grep -q "this build has no window" || { echo "zekdemo without a window said: $out" >&2; exit 1; }
echo "zekdemo with the window off links neither SDL nor X11, and says so when asked for a window."
