#!/usr/bin/env bash
# Sets everything up, builds with warnings as errors and runs every test: the native build's,
# then the page's (scripts/web-test.sh: the WebAssembly core against the native pmmcurve-cli for
# 2 000 random sections, and the page in chromium).
set -euo pipefail
cd "$(dirname "$0")/.."
# Qt wants a private runtime folder; a fresh CI machine has none.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
bash scripts/setup.sh
bash scripts/build.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
bash scripts/web-test.sh 2000 build
