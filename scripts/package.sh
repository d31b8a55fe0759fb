#!/usr/bin/env bash
# Builds the Debian package build-package/pmmcurve_<version>-<revision>_amd64.deb: a Release
# build of the programs (no tests) with Debian's hardening flags, installed under /usr and
# packed by CPack (cmake/pmm_package.cmake). Install it with
#   sudo apt install ./build-package/pmmcurve_*_amd64.deb
# Beside it, build-package/pmmcurve-web-<version>.zip: the page (scripts/build-web.sh), a folder
# pmmcurve-web-<version>/ to put on any static web server or to open from disk.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
umask 022  # the packed files and folders get Debian's permissions
dir=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/pmmcurve_*.deb
(cd "$dir" && cpack -G DEB)
ls "$dir"/pmmcurve_*.deb

version=$(sed -n 's/^project(pmmcurve VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
bash scripts/build-web.sh build-web
web=pmmcurve-web-$version
rm -rf "${dir:?}/$web" "$dir/$web.zip"
cp -r build-web/site "$dir/$web"
(cd "$dir" && /usr/bin/python3 -m zipfile -c "$web.zip" "$web/")
rm -rf "${dir:?}/$web"
ls "$dir/$web.zip"
