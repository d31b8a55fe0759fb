#!/usr/bin/env bash
# The software 80-bit arithmetic against the x87 unit, for the whole program: builds pmmcurve-cli
# and its picture module twice on this machine, with the hardware arithmetic (HARDWARE_BUILD,
# default build/) and with -DPMM_SOFT_EXTENDED=ON (SOFTWARE_BUILD, default build-soft/), and checks
# that both write the same bytes for SECTIONS random sections (scripts/compare-outputs.sh: list,
# csv, json with loads and control points, PNG and SVG, failing sections included).
#
#   bash scripts/compare-soft.sh [--list-every K] [--from FIRST] [SECTIONS [HARDWARE_BUILD
#                                [SOFTWARE_BUILD]]]
#   (default: 100000 sections, a list run for each; CI: 10000 with a list run for every tenth, as
#   a run costs a process start; csv, json and pictures cover every section in one run a table)
#
# A folder that is already configured is only brought up to date (its two targets), so CI passes
# the build the tests used; a new one is configured as a Release build without tests.
set -euo pipefail
cd "$(dirname "$0")/.."
list_every=(--list-every 1)
from=(--from 0)
while [ "${1:-}" = --list-every ] || [ "${1:-}" = --from ]; do
  if [ "$1" = --list-every ]; then list_every=(--list-every "$2"); else from=(--from "$2"); fi
  shift 2
done
sections=${1:-100000}
hardware=${2:-build}
software=${3:-build-soft}
bash scripts/setup.sh

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# build DIR SOFT: configures DIR when new, checks its arithmetic, builds the two targets.
build() {
  local dir=$1 soft=$2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPMM_WERROR=ON -DBUILD_TESTING=OFF \
      -DPMM_SOFT_EXTENDED="$soft" "${launcher[@]}" >/dev/null
  fi
  local set
  set=$(sed -n 's/^PMM_SOFT_EXTENDED:BOOL=//p' "$dir/CMakeCache.txt")
  case $set in ON | 1 | TRUE) set=ON ;; *) set=OFF ;; esac
  if [ "$set" != "$soft" ]; then
    echo "compare-soft: $dir is configured with PMM_SOFT_EXTENDED=$set, not $soft" >&2
    exit 2
  fi
  cmake --build "$dir" -j"$(nproc)" --target pmmcurve-cli pmmcurve-pictures
}

start=$(date +%s)
build "$hardware" OFF
build "$software" ON
echo "compare-soft: built in $(($(date +%s) - start)) s"
bash scripts/compare-outputs.sh "${list_every[@]}" "${from[@]}" "$sections" "$hardware/cli/pmmcurve-cli" \
  "$software/cli/pmmcurve-cli"
echo "compare-soft: passed in $(($(date +%s) - start)) s"
