#!/bin/sh
# Checks one installed data file the way Debian's tools read it; registered as CTest tests by
# res/CMakeLists.txt. Exit 0: clean; 1: a finding (printed); 77: the checking tool is missing
# (CTest shows the test as skipped; scripts/setup.sh installs the tools).
#   validate.sh desktop FILE        desktop-file-validate prints nothing
#   validate.sh appstream FILE      appstreamcli validate --no-net --pedantic finds nothing
#   validate.sh man FILE            man --warnings (as lintian runs it) prints nothing
#   validate.sh icons               the committed PNG icons are the render of res/pmmcurve.svg
#   validate.sh identity ID METAINFO DESKTOP COPYRIGHT CHANGELOG
#                                   the package tells one id, licence and maintainer: METAINFO
#                                   is ID.metainfo.xml with <id> ID and launchable ID.desktop,
#                                   DESKTOP is ID.desktop; its project_license and
#                                   metadata_license are the licence of COPYRIGHT's "Files: *";
#                                   COPYRIGHT's Upstream-Contact is the maintainer that signs
#                                   CHANGELOG's top entry
#   validate.sh cli-options PROGRAM MANPAGE
#                                   every option that PROGRAM --help names is in MANPAGE and
#                                   every option MANPAGE names is in PROGRAM --help
set -u
need() {
  command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed"; exit 77; }
}
clean_or_fail() {  # $1: what the tool printed
  if [ -n "$1" ]; then
    printf '%s\n' "$1"
    exit 1
  fi
  exit 0
}
options() {  # the long options named in standard input, one a line
  grep -oE -- '--[A-Za-z][A-Za-z0-9-]*' | sort -u
}
kind=$1
shift
case $kind in
  desktop)
    need desktop-file-validate
    clean_or_fail "$(desktop-file-validate "$1" 2>&1)"
    ;;
  appstream)
    need appstreamcli
    out=$(appstreamcli validate --no-net --pedantic --no-color "$1" 2>&1) || { printf '%s\n' "$out"; exit 1; }
    clean_or_fail "$(printf '%s\n' "$out" | grep -E '^[EWIP]:')"
    ;;
  man)
    need man
    clean_or_fail "$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)"
    ;;
  icons)
    need rsvg-convert
    exec bash "$(dirname "$0")/../../scripts/icons.sh" --check
    ;;
  identity)
    id=$1 meta=$2 desktop=$3 copyright=$4 changelog=$5
    tag() {  # the text of the first <$1> element of METAINFO
      sed -n "s|.*<$1[^>]*>\\([^<]*\\)</$1>.*|\\1|p" "$meta" | head -n 1
    }
    licence=$(awk '/^Files: \*$/ { f = 1 } f && /^License: / { print $2; exit }' "$copyright")
    contact=$(sed -n 's/^Upstream-Contact: //p' "$copyright")
    signer=$(sed -n 's/^ -- \(.* <[^>]*>\)  .*/\1/p' "$changelog" | head -n 1)
    clean_or_fail "$(
      [ "$(basename "$meta")" = "$id.metainfo.xml" ] || echo "AppStream file $(basename "$meta"), expected $id.metainfo.xml"
      [ "$(basename "$desktop")" = "$id.desktop" ] || echo "menu entry $(basename "$desktop"), expected $id.desktop"
      [ "$(tag id)" = "$id" ] || echo "AppStream id '$(tag id)', expected '$id'"
      [ "$(tag launchable)" = "$id.desktop" ] || echo "launchable '$(tag launchable)', expected '$id.desktop'"
      [ -n "$licence" ] || echo "no licence for 'Files: *' in $copyright"
      [ "$(tag project_license)" = "$licence" ] || echo "project_license '$(tag project_license)', copyright '$licence'"
      [ "$(tag metadata_license)" = "$licence" ] || echo "metadata_license '$(tag metadata_license)', copyright '$licence'"
      [ -n "$contact" ] && [ "$contact" = "$signer" ] || echo "Upstream-Contact '$contact', changelog signed by '$signer'"
    )"
    ;;
  cli-options)
    help=$("$1" --help 2>&1) || { printf '%s\n' "$help"; echo "$1 --help failed"; exit 1; }
    from_help=$(printf '%s\n' "$help" | options)
    from_page=$(sed 's/\\-/-/g' "$2" | options)
    clean_or_fail "$(
      printf '%s\n' "$from_page" | grep -vxF -e "$from_help" | sed 's/^/not in --help: /'
      printf '%s\n' "$from_help" | grep -vxF -e "$from_page" | sed 's/^/not in the manual page: /'
    )"
    ;;
  *)
    echo "unknown check: $kind" >&2
    exit 2
    ;;
esac
