#!/bin/sh
# Writes expected/ anew from the pmmcurve-cli given: every output of every row of rows.sh
# (its standard output, standard error, exit status and the files it writes).
#
#   cli/tests/golden/make.sh build/cli/pmmcurve-cli
#
# Run it only when an output is meant to change, and say in the commit which outputs changed
# and why; cli_golden_outputs (check.sh) then holds every byte of them. The drawn files (PNG,
# SVG, PDF) depend on the fonts scripts/setup.sh installs: make them on such a machine, with
# a tool built with Qt (every row; a tool without Qt is refused here).
set -eu
export LC_ALL=C

if [ $# -ne 1 ]; then
  echo "usage: $0 PMMCURVE-CLI" >&2
  exit 2
fi
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
. "$(dirname "$0")/run.sh"

scratch=$(mktemp -d /tmp/pmmcurve-golden-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
run_rows "$cli" "$scratch" 0
if ! [ -s "$scratch/picture_default_png/d.png" ]; then
  echo "$0: $cli drew no picture (built without Qt?): nothing written" >&2
  exit 1
fi

rm -rf "$golden_dir/expected"
mkdir "$golden_dir/expected"
for name in $ran; do
  cp -R "$scratch/$name" "$golden_dir/expected/$name"
done
echo "$0: wrote $(find "$golden_dir/expected" -type f | wc -l) files of $(echo "$ran" | wc -w) rows"
