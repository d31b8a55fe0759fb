#!/bin/sh
# Runs every row of rows.sh with the pmmcurve-cli given and compares every output, byte for
# byte, with expected/ (made by make.sh): standard output, standard error, exit status and
# each file written, none missing and none more. Names each file that differs and the first
# byte where it does.
#
#   cli/tests/golden/check.sh PMMCURVE-CLI [--text-only]
#
# --text-only leaves out the rows that draw (a tool built without Qt has no picture module).
# The drawn files hold the fonts scripts/setup.sh installs, as the window's pictures do.
set -eu
export LC_ALL=C

if [ $# -lt 1 ] || [ $# -gt 2 ] || { [ $# -eq 2 ] && [ "$2" != --text-only ]; }; then
  echo "usage: $0 PMMCURVE-CLI [--text-only]" >&2
  exit 2
fi
text_only=0
[ $# -eq 2 ] && text_only=1
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
. "$(dirname "$0")/run.sh"
expected=$golden_dir/expected

scratch=$(mktemp -d /tmp/pmmcurve-golden-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
run_rows "$cli" "$scratch" "$text_only"

failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}
files_of() {
  (cd "$1" && find . -type f | sed 's|^\./||' | sort)
}
compared=0
for name in $ran; do
  if ! [ -d "$expected/$name" ]; then
    fail "$name: no expected outputs (run make.sh)"
    continue
  fi
  files_of "$expected/$name" >"$scratch/expected.list"
  files_of "$scratch/$name" >"$scratch/actual.list"
  comm -23 "$scratch/expected.list" "$scratch/actual.list" | while read -r f; do
    echo "FAIL $name/$f: not written"
  done
  comm -13 "$scratch/expected.list" "$scratch/actual.list" | while read -r f; do
    echo "FAIL $name/$f: written, not expected"
  done
  if ! cmp -s "$scratch/expected.list" "$scratch/actual.list"; then
    failed=$((failed + 1))
  fi
  for f in $(comm -12 "$scratch/expected.list" "$scratch/actual.list"); do
    compared=$((compared + 1))
    if ! where=$(cmp -- "$expected/$name/$f" "$scratch/$name/$f" 2>&1); then
      expected_size=$(wc -c <"$expected/$name/$f")
      written_size=$(wc -c <"$scratch/$name/$f")
      case $where in
        *"EOF on"*)
          at=$(echo "$where" | sed -n 's/.* after byte \([0-9]*\).*/\1/p')
          fail "$name/$f: the same for $at bytes, then one of them ends ($expected_size bytes" \
               "expected, $written_size written)" ;;
        *)
          at=$(echo "$where" | sed -n 's/.* differ: [a-z]* \([0-9]*\).*/\1/p')
          fail "$name/$f: first difference at byte offset $((at - 1)) ($expected_size bytes" \
               "expected, $written_size written)" ;;
      esac
      case $f in
        stdout | stderr | status)
          diff -- "$expected/$name/$f" "$scratch/$name/$f" | head -n 6 | sed 's/^/    /' ;;
      esac
    fi
  done
done
# A folder of expected/ that no row makes is stale.
if [ "$text_only" = 0 ]; then
  for dir in "$expected"/*/; do
    name=$(basename "$dir")
    case " $ran " in
      *" $name "*) ;;
      *) fail "expected/$name: no row of rows.sh makes it (run make.sh)" ;;
    esac
  done
fi

rows=$(echo "$ran" | wc -w)
if [ "$failed" -ne 0 ]; then
  echo "$failed of the outputs of $rows rows differ from expected/ (cli/tests/golden)"
  echo "(a PNG, SVG or PDF alone differing: are the fonts of scripts/setup.sh installed?)"
  exit 1
fi
echo "$rows rows, $compared files: every byte as expected"
