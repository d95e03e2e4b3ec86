#!/usr/bin/env bash
# The page's journey in Chromium, Firefox ESR and WebKitGTK, at a desktop's, a
# window's and a phone's sizes (tests/web/journey): installs each engine's Debian
# packages (an engine that cannot be installed is left out, and the journey says so),
# the drivers and the accessibility engine from npm at the versions in
# tests/web/package-lock.json, and runs it.
#
#   scripts/web_journey.sh SITE_DIR ZEKDEMO [journey options: --engines, --sizes, --shots DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

for package in "${ZEK_WEB_ENGINE_PACKAGES[@]}"; do
    zek_install_packages "$package" || echo "note: Debian's $package cannot be installed here"
done
command -v npm >/dev/null || zek_install_packages npm

# npm's packages, once for each lock file.
modules=tests/web/node_modules
if ! cmp -s tests/web/package-lock.json "$modules/.zek-lock"; then
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    cp tests/web/package-lock.json "$modules/.zek-lock"
fi
exec node tests/web/journey/journey.mjs "$@"
