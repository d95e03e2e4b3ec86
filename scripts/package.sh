#!/usr/bin/env bash
# Builds the Debian package zekdemo_VERSION_ARCH.deb: the programs, the free data set,
# the web page when build-web/ holds one, man pages, desktop entry, icon and metainfo,
# as `cmake --install --prefix /usr` lays them out; its dependencies worked out from
# the programs by dpkg-shlibdeps, with a machine-readable copyright file and a
# changelog. Prints the package's path last.
#
#   scripts/package.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR (build-package by default) is configured when it is not yet, as a release
# build with Debian's hardening flags (dpkg-buildflags); a build directory that is
# already configured (test.sh's build/) is used as it is. OUT_DIR: where the .deb goes
# (the build directory by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

zek_install_packages "${ZEK_PACKAGES[@]}" dpkg-dev

build=${1:-build-package}
out=${2:-$build}
umask 022

# Every hardening flag, bindnow among them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEK_BUILD_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
fi
zek_compile "$build" zekdemo zekdata zeksheet zek_free_data zek_icons >/dev/null

# The version from one place, the project's: the changelog must be of it.
upstream=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
if [ "${version%-*}" != "$upstream" ]; then
    echo "package.sh: packaging/debian/changelog is at $version, the project at $upstream" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# Stripped as Debian's own packages are: no symbols, no compiler's notes.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root"/usr/bin/*

doc=$root/usr/share/doc/zekdemo
# The licence is the copyright file's business in a package (common-licenses/GPL-2).
rm -f "$doc/LICENSE"
cp packaging/debian/copyright "$doc/copyright"
gzip -9n -c packaging/debian/changelog >"$doc/changelog.Debian.gz"
gzip -9n "$doc/README.md"
gzip -9n "$root"/usr/share/man/man1/*.1

# dpkg-shlibdeps reads the package's name from a source tree's debian/control.
mkdir -p "$work/src/debian"
printf 'Source: zekdemo\n\nPackage: zekdemo\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$root/usr/bin/zekdemo" "$root/usr/bin/zekdata" \
    "$root/usr/bin/zeksheet" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: zekdemo
Version: $version
Architecture: $arch
Maintainer: zekdemo maintainers <maintainers@users.noreply.c-seed-c87c5e2d.example>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: ffmpeg
Section: misc
Priority: optional
Description: 1990s DOS audiovisual show on an emulated PC
 The mEga-LAmE ZeK deMo, a self-running DOS demo of the 1990s, rebuilt as
 portable C++ and running on a small emulated PC of its own: VGA, DOS and
 BIOS services, EMS, the interval timer and a digital-to-analogue converter
 on the printer port.
 .
 It plays in a window with sound, or headless, rendering the show to a
 video (with ffmpeg), a WAV file, PNG frames and an event trace, the same
 bit for bit on every run. The package holds a free data set of its own
 for the show, and zekdata, which writes and checks such sets.
CONTROL

mkdir -p "$out"
deb="$out/zekdemo_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
