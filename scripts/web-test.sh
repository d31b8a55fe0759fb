#!/usr/bin/env bash
# The page's tests: builds the WebAssembly core and the page (scripts/build-web.sh) and the
# native pmmcurve-cli with its picture module (BUILD folder, default build; a folder already
# configured is only brought up to date), installs the page's npm packages from
# web/package-lock.json when they are missing, checks the JavaScript of web/ with eslint
# (web/eslint.config.mjs), then runs
#   web/test/       the core against the native tool, byte for byte (a table, and SECTIONS
#                   random sections)
#   web/page-test/  the page from file:// in Debian's chromium (playwright-core)
#
#   bash scripts/web-test.sh [SECTIONS [BUILD]]        (default 200 build)
set -euo pipefail
cd "$(dirname "$0")/.."
sections=${1:-200}
native=${2:-build}
start=$(date +%s)
phase() { echo "== [$(($(date +%s) - start)) s] $1"; }

phase "WebAssembly core and page (build-web/)"
bash scripts/build-web.sh build-web

phase "native pmmcurve-cli ($native)"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DPMM_WERROR=ON -DBUILD_TESTING=OFF \
    "${launcher[@]}" >/dev/null
fi
nice -n 10 cmake --build "$native" -j2 --target pmmcurve-cli pmmcurve-pictures

if [ ! -f web/node_modules/.package-lock.json ] ||
  [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  phase "npm ci (web/)"
  (cd web && npm ci --no-audit --no-fund)
fi

phase "eslint (web/)"
(cd web && npm run --silent lint)

phase "the core against pmmcurve-cli ($sections random sections)"
PMM_CLI="$PWD/$native/cli/pmmcurve-cli" PMM_WEB_SECTIONS=$sections \
  node --no-experimental-fetch --test web/test/
phase "the page in chromium"
PMM_CLI="$PWD/$native/cli/pmmcurve-cli" node --no-experimental-fetch --test web/page-test/
echo "web-test: passed in $(($(date +%s) - start)) s"
