# Shared by run.sh and test.sh: installs the Debian packages the build needs (when
# one is missing) and configures and builds a build directory.
# shellcheck shell=bash

# What building and running the show needs.
ZEK_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libpng-dev unifont ffmpeg)
# What the tests need besides: GoogleTest, clang with its sanitizer runtime, and a
# private X server with a keyboard, xprop, and the fonts of SDL's message boxes for the
# window's tests.
ZEK_TEST_PACKAGES=(libgtest-dev clang libclang-rt-14-dev xvfb xdotool x11-utils xfonts-75dpi libxfixes-dev)
# What scripts/check_install.sh needs besides (test.sh runs it): the man page
# renderer, the desktop entry's and the metainfo's validators, and the Debian
# package's tools and checker.
ZEK_INSTALL_CHECK_PACKAGES=(man-db desktop-file-utils appstream dpkg-dev lintian)
# What the live benchmarks in bench/ need: the X server and keyboard, and a sound
# server whose output can be recorded.
ZEK_BENCH_PACKAGES=(xvfb xdotool pulseaudio pulseaudio-utils)
# What the web page needs (run.sh --web): Emscripten, with its clang and Node.
ZEK_WEB_PACKAGES=(emscripten)
# What its test needs besides: a browser to load it, and Pillow to read screenshots
# (for Debian's /usr/bin/python3).
ZEK_WEB_TEST_PACKAGES=(chromium python3-pil)
# The other browser engines of the page's journey (scripts/web_journey.sh), each
# installed on its own: Firefox ESR; WebKitGTK's driver with its MiniBrowser, under a
# private X server; a sound server with a null sink for their sound.
ZEK_WEB_ENGINE_PACKAGES=(firefox-esr webkit2gtk-driver xvfb pulseaudio)

# zek_install_packages PACKAGE...: installs those that are missing.
zek_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# zek_configure DIR [cmake options...]
zek_configure() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DZEK_WERROR=ON "$@" >/dev/null
}

# zek_compile DIR [targets...]: all targets when none is named
zek_compile() {
    local dir=$1
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
