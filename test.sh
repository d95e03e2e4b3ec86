#!/usr/bin/env bash
# Builds zekdemo and passes its tests twice: optimised with GCC, and with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors in both; installs
# the GCC build and packages it, and runs what was installed (scripts/check_install.sh); builds
# the headless program and the tests with the window off, where SDL's and X11's
# development files are out of sight; builds the web page and loads it in headless
# Chromium, takes it on a person's journey in Chromium, Firefox ESR and WebKitGTK at
# four sizes, and checks side runs in WebAssembly under Node.
# Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

zek_install_packages "${ZEK_PACKAGES[@]}" "${ZEK_TEST_PACKAGES[@]}" "${ZEK_INSTALL_CHECK_PACKAGES[@]}"

echo "== GCC, optimised"
zek_configure build -DZEK_BUILD_TESTS=ON
zek_compile build
(cd build && ctest --output-on-failure --no-tests=error -j "$(nproc)")

echo "== installed: cmake --install, the man pages, the desktop entry, the Debian package"
scripts/check_install.sh build

echo "== the headless program and the tests without SDL and X11"
scripts/check_headless_build.sh build-headless

echo "== the web page in headless Chromium"
# The page's toolchain is installed here like the rest; only where it cannot be
# installed at all is the browser test skipped, and it says so.
if zek_install_packages "${ZEK_WEB_PACKAGES[@]}" "${ZEK_WEB_TEST_PACKAGES[@]}"; then
    scripts/build_web.sh
    node --test tests/web/audio_feed_test.js
    # Side runs on fibers, under the page's Asyncify (tests/web/side_run_check.cpp).
    NODE_PATH=/usr/share/nodejs zek_compile build-web zek_side_run_check
    node build-web/side_run_check.js build-web/site/data
    /usr/bin/python3 tests/web/browser_test.py build-web/site build/host/zekdemo
    /usr/bin/python3 tests/web/page_test.py build-web/site
    echo "== the page's journey in Chromium, Firefox ESR and WebKitGTK, at four sizes"
    scripts/web_journey.sh build-web/site build/host/zekdemo
else
    echo "SKIP: the web page's toolchain (${ZEK_WEB_PACKAGES[*]} ${ZEK_WEB_TEST_PACKAGES[*]}) cannot be installed"
fi

echo "== clang, AddressSanitizer and UndefinedBehaviorSanitizer"
zek_configure build-clang-sanitize -DZEK_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEK_SANITIZE=ON \
    -DZEK_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
zek_compile build-clang-sanitize
(cd build-clang-sanitize && ctest --output-on-failure --no-tests=error -j "$(nproc)")

echo "== a minute shared among the fuzz targets (bench/fuzz_show.sh runs them longer)"
ZEK_FUZZ_SEED=1 bench/fuzz_show.sh 60
echo "All tests passed."
