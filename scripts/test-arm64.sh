#!/usr/bin/env bash
# The Qt-free rooms on 64-bit ARM: cross-builds utf, arith, text, calc, plot, lines, formats,
# pmmcurve-cli's text output and their GoogleTest tests with Debian's g++-aarch64-linux-gnu
# (cmake/aarch64-linux-gnu.cmake, -DPMM_QT=OFF), runs the tests under qemu-aarch64-static with
# the cross toolchain's sysroot, then checks that the ARM pmmcurve-cli writes the same bytes as
# this machine's for random sections (scripts/compare-outputs.sh: list, csv and json with loads
# and control points, failing sections included; the list runs, a process each, for every tenth).
#
#   bash scripts/test-arm64.sh [SECTIONS [NATIVE_BUILD]]     (default 10000 build-native)
#
# GoogleTest is built from the sources of Debian's googletest package with the cross compiler
# (nothing of arm64 is installed through dpkg). The tests against MPFR are left out: there is no
# MPFR for the other processor; they pass on this one. Builds go to build-arm64/ (cross) and
# NATIVE_BUILD (this machine's program to compare with; a folder already configured is only
# brought up to date, so CI passes the build its tests used), both kept for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
sections=${1:-10000}
native=${2:-build-native}
bash scripts/setup.sh

root=$PWD
cross=$root/build-arm64
sysroot=/usr/aarch64-linux-gnu
toolchain=$root/cmake/aarch64-linux-gnu.cmake
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi

start=$(date +%s)
# phase TEXT: the phase's title after the time so far.
phase() { echo "== [$(($(date +%s) - start)) s] $1"; }
phase "GoogleTest for arm64 (from /usr/src/googletest)"
gtest_prefix=$cross/googletest-install
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$cross/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF "${launcher[@]}" >/dev/null
  cmake --build "$cross/googletest" -j"$jobs" >/dev/null
  cmake --install "$cross/googletest" >/dev/null
fi

phase "cross build (aarch64, no Qt)"
# nlohmann/json is headers alone, the same for every processor: its folder alone is given to the
# cross build (not /usr/include, whose other headers are this machine's).
mkdir -p "$cross/json-include"
ln -sfn /usr/include/nlohmann "$cross/json-include/nlohmann"
cmake -S . -B "$cross/pmm" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DPMM_WERROR=ON -DPMM_QT=OFF -DPMM_BENCH=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
  -DPMM_NLOHMANN_JSON_INCLUDE="$cross/json-include" \
  "${launcher[@]}" >/dev/null
cmake --build "$cross/pmm" -j"$jobs"
# The ELF machine field (bytes 18 and 19): 0xB7 is aarch64.
[ "$(od -An -tx1 -j18 -N2 "$cross/pmm/cli/pmmcurve-cli" | tr -d ' ')" = b700 ] || {
  echo "test-arm64: pmmcurve-cli is not an aarch64 program" >&2
  exit 1
}

phase "tests under qemu-aarch64-static -L $sysroot"
# Every suite of the cross build, whole (ctest runs them through the toolchain file's emulator).
# The cases that compare the software arithmetic with the x87 unit are built where there is one
# only; the 80-bit values the others state as long double literals are the same on both
# processors (arith/check/arith/literal.h).
(cd "$cross/pmm" && ctest --output-on-failure -j"$jobs")

phase "pmmcurve-cli on arm64 against this machine's, $sections random sections"
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DPMM_WERROR=ON -DBUILD_TESTING=OFF \
    -DPMM_QT=OFF "${launcher[@]}" >/dev/null
fi
if grep -qE '^PMM_SOFT_EXTENDED:BOOL=(ON|1|TRUE)$' "$native/CMakeCache.txt"; then
  echo "test-arm64: $native computes in software; the comparison needs the x87 unit's build" >&2
  exit 2
fi
cmake --build "$native" -j"$jobs" --target pmmcurve-cli
bash scripts/compare-outputs.sh --text-only --list-every 10 "$sections" \
  "$native/cli/pmmcurve-cli" "qemu-aarch64-static -L $sysroot $cross/pmm/cli/pmmcurve-cli"
echo "test-arm64: passed in $(($(date +%s) - start)) s"
