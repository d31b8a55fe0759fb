#!/usr/bin/env bash
# Installs everything the program, its tests, benchmarks, fuzz targets and Debian package need
# (Debian 12), and the arm64 cross compiler, qemu-user and GoogleTest's sources for
# scripts/test-arm64.sh (no arm64 package through dpkg), and emscripten and node for the page's
# core (web/).
# Installs only what is missing, so a second run is quick and needs no network.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmpfr-dev libgmp-dev
  nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format
  fonts-crosextra-carlito fonts-dejavu-core fonts-droid-fallback fontconfig locales poppler-utils
  dpkg-dev fakeroot lintian desktop-file-utils appstream librsvg2-bin shared-mime-info
  g++-aarch64-linux-gnu qemu-user-static googletest
)
# The page's core as WebAssembly (web/, scripts/build-web.sh): Debian's emscripten, with the
# node modules its tools load (acorn among them), node, which runs its tests, and chromium, in
# which the page is tested (scripts/web-test.sh); fonttools (with brotli for WOFF2) subsets the
# page's font.
web_packages=(emscripten nodejs chromium python3-fonttools python3-brotli)

missing=()
for p in "${packages[@]}" "${web_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's npm packages (web/package-lock.json: the test driver and the accessibility checker),
# installed again whenever the lock is newer than what is installed.
if [ ! -f web/node_modules/.package-lock.json ] ||
  [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
