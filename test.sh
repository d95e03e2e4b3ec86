#!/usr/bin/env bash
# Builds zekdemo and passes its tests: once optimised, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zek_install_packages ffmpeg
zek_build build
(cd build && ctest --output-on-failure -j "$(nproc)")

zek_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEK_SANITIZE=ON
(cd build-sanitize && ctest --output-on-failure -j "$(nproc)")
echo "All tests passed."
