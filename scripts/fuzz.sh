#!/usr/bin/env bash
# Builds the whole tree with the libFuzzer targets of fuzz/ (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer, coverage instrumentation everywhere) into build-fuzz, so that this
# build cannot fall behind the rest, and runs each target for FUZZ_SECONDS seconds (default
# 60), one after the other, from a scratch copy of its seed corpus in fuzz/corpus-work/ (the
# committed corpus stays as it is). Prints "<target>: N executions" per run. Exits non-zero
# when a run finds a crash, a broken rule, a leak, a timeout or too much memory; the input is
# kept in fuzz/corpus-work/artifacts/; build-fuzz/fuzz/<target>_fuzz <file> runs it again. A
# finding goes into fuzz/corpus/<target>/ with a case in fuzz/regression_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=build-fuzz
work=fuzz/corpus-work

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found; run scripts/setup.sh" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DPMM_FUZZ=ON -DPMM_SANITIZE=ON -DPMM_BENCH=OFF \
  -DPMM_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

rm -rf "$work"
mkdir -p "$work/artifacts"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()

# run <target> <max_len> <seconds> <label> [more libFuzzer flags]
run() {
  local target=$1 max_len=$2 secs=$3 label=$4
  shift 4
  local corpus="$work/$label"
  local log="$work/$label.log"
  [ -d "$corpus" ] || cp -r "fuzz/corpus/${target%_fuzz}" "$corpus"
  if "$build/fuzz/$target" "$corpus" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -artifact_prefix="$work/artifacts/$label-" "$@" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
    echo "$label: ${runs:-?} executions"
  else
    echo "$label: FAILED (log $log)"
    tail -n 60 "$log"
    failed+=("$label")
  fi
}

dict=(-dict=fuzz/numbers.dict)
run read_float_fuzz 4096 "$seconds" read_float_fuzz "${dict[@]}"
# Texts of up to a million characters, without the gradual growth of the length limit, from
# a few such texts added to the scratch copy.
long="$work/read_float_fuzz_long_texts"
cp -r fuzz/corpus/read_float "$long"
repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }
{ printf 0; repeat 7 1000000; } >"$long/million_digits"
{ printf '0 '; repeat 0 500000; printf .; repeat 9 500000; printf 'E-4999 '; } >"$long/million_digits_fraction"
{ printf 0; repeat ' ' 1000000; printf 1; } >"$long/million_blanks"
{ printf 0.; repeat 0 1000000; printf 1; } >"$long/million_zeros_then_one"
run read_float_fuzz 1100000 $(( (seconds + 2) / 3 )) read_float_fuzz_long_texts -len_control=0 "${dict[@]}"
run read_int_fuzz 4096 "$seconds" read_int_fuzz "${dict[@]}"
run write_forms_fuzz 1001 "$seconds" write_forms_fuzz  # up to 100 values
run core_fuzz 512 "$seconds" core_fuzz "${dict[@]}"

# The table reader of pmmcurve-cli.
cmake --build "$build" -j2 --target table_fuzz
run table_fuzz 65536 "$seconds" table_fuzz -dict=fuzz/table.dict

# The worksheet file reader (worksheet/file.h).
cmake --build "$build" -j2 --target worksheet_fuzz
run worksheet_fuzz 65536 "$seconds" worksheet_fuzz -dict=fuzz/worksheet.dict

# The software 80-bit arithmetic against the x87 unit.
cmake --build "$build" -j2 --target arith_fuzz
run arith_fuzz 64 "$seconds" arith_fuzz

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]}; inputs in $work/artifacts/" >&2
  exit 1
fi
