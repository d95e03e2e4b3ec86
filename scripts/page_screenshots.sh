#!/usr/bin/env bash
# Screenshots of the page on a phone, upright (390x844) and sideways (844x390), in
# each browser engine: at the setup screen, mid-show with the player's bar, and after
# the end, taken along the page's journey (scripts/web_journey.sh). Writes
# docs/page/ENGINE-upright|sideways-setup|show|ended.png; the page is built first.
#
#   scripts/page_screenshots.sh [--engines chromium,firefox,webkit]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
scripts/build_web.sh
zek_compile build zekdemo
out=docs/page
rm -rf "$out"
# The journey's checks are printed, not judged here: the pictures are wanted either way.
scripts/web_journey.sh build-web/site build/host/zekdemo --sizes 390x844,844x390 --shots "$out" "$@" |
    grep -E "^(FAILED|figure|SKIP|note)|passed," || true
ls -l "$out"
