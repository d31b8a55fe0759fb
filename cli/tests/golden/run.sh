# Runs every row of rows.sh (sourced by make.sh and check.sh).
#   run_rows CLI DIR TEXT_ONLY
#     runs CLI for each row in DIR/NAME (DIR/inputs holds a copy of inputs/), leaving there the
#     files it wrote and stdout, stderr and status; TEXT_ONLY=1 leaves out the rows that draw.
#     Sets `ran` to the names of the rows run, in order.

golden_dir=$(cd "$(dirname "$0")" && pwd)

run_rows() {
  run_cli=$1
  run_dir=$2
  run_text_only=$3
  ran=
  mkdir -p "$run_dir/inputs"
  cp "$golden_dir"/inputs/* "$run_dir/inputs/"
  . "$golden_dir/rows.sh"
}

row() {
  row_name=$1
  row_kind=$2
  row_stdin=$3
  shift 3
  case $row_kind in
    text) ;;
    draws) [ "$run_text_only" = 1 ] && return 0 ;;
    *) echo "rows.sh: row $row_name: kind is text or draws, not $row_kind" >&2; exit 2 ;;
  esac
  case " $ran " in
    *" $row_name "*) echo "rows.sh: two rows named $row_name" >&2; exit 2 ;;
  esac
  ran="$ran $row_name"
  stdin=/dev/null
  [ "$row_stdin" = - ] || stdin=$run_dir/inputs/$row_stdin
  mkdir "$run_dir/$row_name"
  # The streams go beside the folder while the program runs, so that it finds the folder empty.
  set +e
  (cd "$run_dir/$row_name" && exec env SOURCE_DATE_EPOCH=1797417000 "$run_cli" "$@") \
    <"$stdin" >"$run_dir/$row_name.stdout" 2>"$run_dir/$row_name.stderr"
  echo $? >"$run_dir/$row_name.status"
  set -e
  for stream in stdout stderr status; do
    mv "$run_dir/$row_name.$stream" "$run_dir/$row_name/$stream"
  done
}
