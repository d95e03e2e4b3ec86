#!/usr/bin/env bash
# Builds zekdemo and passes its tests: once optimised, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zek_install_packages ffmpeg
zek_configure build
zek_compile build
(cd build && ctest --output-on-failure --no-tests=error -j "$(nproc)")

zek_configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEK_SANITIZE=ON
zek_compile build-sanitize
(cd build-sanitize && ctest --output-on-failure --no-tests=error -j "$(nproc)")
echo "All tests passed."
