#!/usr/bin/env bash
# Runs two builds of pmmcurve-cli on the same random sections and checks that they write the same
# bytes: standard output, standard error and exit status of every run.
#
#   bash scripts/compare-outputs.sh [--text-only] [--list-every K] [--from FIRST] SECTIONS
#                                   PROGRAM_A PROGRAM_B
#
# PROGRAM_A and PROGRAM_B are commands (split at blanks), e.g. "build/cli/pmmcurve-cli" or
# "qemu-aarch64-static -L /usr/aarch64-linux-gnu build-arm64/pmm/cli/pmmcurve-cli". The sections
# come from scripts/random_sections.cpp (section i depends on i alone: the same rows every run),
# 1000 at a time, each thousand as one table:
#   csv and json: --batch TABLE --format csv|json (every row's points; json with the row's load
#                 checked and the curve's control points; failing rows included);
#   pictures:     --batch TABLE --pictures DIR --svg, every NAME.png and NAME.svg compared (left
#                 out with --text-only);
#   list:         one run per section with --format list and its load (--load N,M), which also
#                 writes the control points and the load's verdict; with --list-every K only every
#                 K-th section (a run costs a process start, slow under an emulator).
# --from FIRST starts at section FIRST (a multiple of 1000), to go on with a long run that stopped.
# Exits 1 at the first difference, naming the table and the section, keeping the folder.
set -euo pipefail
cd "$(dirname "$0")/.."

pictures=1
list_every=1
from=0
while [ $# -gt 0 ]; do
  case $1 in
    --text-only) pictures=0; shift ;;
    --list-every) list_every=$2; shift 2 ;;
    --from) from=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 3 ]; then
  sed -n '2,22p' "$0" >&2
  exit 2
fi
sections=$1
read -r -a program_a <<<"$2"
read -r -a program_b <<<"$3"

work=$(mktemp -d "${TMPDIR:-/tmp}/pmm-compare.XXXXXX")
generator=$work/random_sections
g++ -O2 -std=c++20 -o "$generator" scripts/random_sections.cpp

start=$(date +%s)
chunk=1000
failing=0
lines=0
list_runs=0
files=0

# run PREFIX COMMAND...: stdout, stderr and status of one run, in PREFIX.out, .err, .status.
run() {
  local out=$1
  shift
  set +e
  "$@" >"$out.out" 2>"$out.err"
  echo $? >"$out.status"
  set -e
}

differs() {
  echo "compare-outputs: $1 differs (kept in $work)" >&2
  exit 1
}

if ((from % chunk != 0)); then
  echo "compare-outputs: --from $from is not a multiple of $chunk" >&2
  exit 2
fi
for ((first = from; first < sections; first += chunk)); do
  count=$((sections - first < chunk ? sections - first : chunk))
  dir=$work/$first
  mkdir -p "$dir"
  table=$dir/table.csv
  "$generator" "$first" "$count" >"$table"

  for format in csv json; do
    run "$dir/a.$format" "${program_a[@]}" --batch "$table" --format "$format"
    run "$dir/b.$format" "${program_b[@]}" --batch "$table" --format "$format"
    for part in out err status; do
      cmp -s "$dir/a.$format.$part" "$dir/b.$format.$part" ||
        differs "sections $first.. --format $format ($part): $(cmp "$dir/a.$format.$part" "$dir/b.$format.$part" | head -n 1)"
    done
  done
  lines=$((lines + $(wc -l <"$dir/a.csv.out") + $(wc -l <"$dir/a.json.out")))
  failing=$((failing + $(grep -c '"failure":{' "$dir/a.json.out" || true)))

  if [ "$pictures" = 1 ]; then
    run "$dir/a.pictures" "${program_a[@]}" --batch "$table" --pictures "$dir/a" --svg
    run "$dir/b.pictures" "${program_b[@]}" --batch "$table" --pictures "$dir/b" --svg
    for part in out err status; do
      cmp -s "$dir/a.pictures.$part" "$dir/b.pictures.$part" || differs "sections $first.. pictures ($part)"
    done
    (cd "$dir/a" && find . -type f | sort) >"$dir/a.files"
    (cd "$dir/b" && find . -type f | sort) >"$dir/b.files"
    cmp -s "$dir/a.files" "$dir/b.files" || differs "sections $first.. the picture files written"
    while read -r f; do
      cmp -s "$dir/a/$f" "$dir/b/$f" || differs "sections $first.. picture $f"
    done <"$dir/a.files"
    files=$((files + $(wc -l <"$dir/a.files")))
  fi

  # One run a section, the two programs at once; each one's standard output and error of the
  # chunk's runs joined in a file, every run after its section's name and followed by its status.
  : >"$dir/a.list.err"
  : >"$dir/b.list.err"
  set +e
  while IFS=, read -r name b h as1 as fcu fy steps n m; do
    [ "$name" = name ] && continue
    index=${name#s}
    ((index % list_every == 0)) || continue
    args=(--B="$b" --H="$h" --as1="$as1" --As="$as" --fcu="$fcu" --Fy="$fy" --steps="$steps"
          --format list)
    [ -n "$n$m" ] && args+=(--load="$n,$m")
    { echo "== $name"; "${program_a[@]}" "${args[@]}" 2>>"$dir/a.list.err"; echo "status $?"; } >>"$dir/a.list" &
    { echo "== $name"; "${program_b[@]}" "${args[@]}" 2>>"$dir/b.list.err"; echo "status $?"; } >>"$dir/b.list"
    wait
    list_runs=$((list_runs + 1))
  done <"$table"
  set -e
  for part in list list.err; do
    cmp -s "$dir/a.$part" "$dir/b.$part" ||
      differs "sections $first.. --format list: $(diff "$dir/a.$part" "$dir/b.$part" | head -n 5)"
  done

  rm -rf "$dir"
done
rm -rf "$work"
echo "compare-outputs: sections $from to $((sections - 1)) ($failing failing), $lines csv and json lines," \
  "$list_runs list runs, $files pictures: the same bytes, in $(($(date +%s) - start)) s"
