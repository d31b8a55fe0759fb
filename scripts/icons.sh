#!/usr/bin/env bash
# Renders the installed icons res/icons/<N>x<N>/pmmcurve.png from the one drawing res/pmmcurve.svg
# (librsvg's rsvg-convert). Run it after changing the drawing and commit the PNGs.
#   bash scripts/icons.sh           rewrite the PNGs
#   bash scripts/icons.sh --check   render into a scratch folder and fail if a committed PNG
#                                   differs from its render (the PNGs are out of date)
# The window's own 48 x 48 icon res/pmmcurve.png is a separate picture and is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=(16 24 32 48 64 128 256)
out=res/icons
check=0
if [ "${1:-}" = --check ]; then
  check=1
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
for n in "${sizes[@]}"; do
  mkdir -p "$out/${n}x${n}"
  rsvg-convert --width "$n" --height "$n" --format png res/pmmcurve.svg -o "$out/${n}x${n}/pmmcurve.png"
done
if [ "$check" = 1 ]; then
  stale=0
  for n in "${sizes[@]}"; do
    if ! cmp -s "$out/${n}x${n}/pmmcurve.png" "res/icons/${n}x${n}/pmmcurve.png"; then
      echo "res/icons/${n}x${n}/pmmcurve.png is not the render of res/pmmcurve.svg: run bash scripts/icons.sh" >&2
      stale=1
    fi
  done
  exit "$stale"
fi
