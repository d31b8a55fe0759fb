#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh made: lintian finds no error, the unpacked
# package holds the expected files, its menu entry and AppStream data validate as installed,
# the worksheet's MIME type is defined with its icon and opened by the menu entry,
# and its command-line tool runs and computes the initial section. Usage: bash scripts/check_package.sh [build-package/pmmcurve_..._amd64.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$#" -ge 1 ]; then
  deb=$1
else
  debs=(build-package/pmmcurve_*_amd64.deb)
  if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "check_package: expected one package in build-package/, found: ${debs[*]}" >&2
    exit 1
  fi
  deb=${debs[0]}
fi
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Section\|Depends\|Recommends\|Maintainer\):/  &/p'

echo "-- lintian"
lintian --fail-on error --info "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

has_cli=0
if [ -e "$root/usr/bin/pmmcurve-cli" ]; then has_cli=1; fi
expected=(
  usr/bin/pmmcurve
  usr/share/applications/io.github.pmmcurve.pmmcurve.desktop
  usr/share/icons/hicolor/scalable/apps/pmmcurve.svg
  usr/share/metainfo/io.github.pmmcurve.pmmcurve.metainfo.xml
  usr/share/mime/packages/io.github.pmmcurve.pmmcurve.xml
  usr/share/man/man1/pmmcurve.1.gz
  usr/share/doc/pmmcurve/copyright
  usr/share/doc/pmmcurve/changelog.Debian.gz
)
for n in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${n}x${n}/apps/pmmcurve.png")
done
if [ "$has_cli" = 1 ]; then
  expected+=(usr/bin/pmmcurve-cli usr/share/man/man1/pmmcurve-cli.1.gz)
fi
echo "-- files"
missing=0
for f in "${expected[@]}"; do
  if [ ! -f "$root/$f" ]; then
    echo "missing from the package: /$f" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1
echo "all ${#expected[@]} expected files present"

echo "-- desktop entry and AppStream data as installed"
desktop-file-validate "$root/usr/share/applications/io.github.pmmcurve.pmmcurve.desktop"
appstreamcli validate-tree --no-net "$root"

echo "-- the worksheet's MIME type as installed"
# The package's definition read as the desktop reads it (beside the system's own types): files
# named *.pmmcurve are application/x-pmmcurve, shown with an icon the package installs, and the
# menu entry opens them with the file's path.
desktop=$root/usr/share/applications/io.github.pmmcurve.pmmcurve.desktop
mime=$(mktemp -d)
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/io.github.pmmcurve.pmmcurve.xml" "$mime/packages/"
if [ -f /usr/share/mime/packages/freedesktop.org.xml ]; then
  cp /usr/share/mime/packages/freedesktop.org.xml "$mime/packages/"
fi
if ! out=$(update-mime-database "$mime" 2>&1); then
  printf '%s\n' "$out" >&2
  echo "update-mime-database refused the package's MIME data" >&2
  exit 1
fi
glob=$(grep ':\*\.pmmcurve$' "$mime/globs2" || true)
icon=$(sed -n 's|^application/x-pmmcurve:||p' "$mime/icons")
rm -rf "$mime"
if [ "${glob#*:}" != "application/x-pmmcurve:*.pmmcurve" ]; then
  echo "*.pmmcurve is not application/x-pmmcurve in the package's MIME data: '$glob'" >&2
  exit 1
fi
if [ -z "$icon" ] || [ ! -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ]; then
  echo "the worksheet's icon '$icon' is not one the package installs" >&2
  exit 1
fi
if ! grep -qx 'MimeType=application/x-pmmcurve;' "$desktop" || ! grep -qx 'Exec=pmmcurve %f' "$desktop"; then
  echo "the menu entry does not open application/x-pmmcurve files (MimeType=, Exec= with %f)" >&2
  exit 1
fi
echo "*.pmmcurve: application/x-pmmcurve, icon $icon, opened by the menu entry"

echo "-- pmmcurve-cli from the package"
if [ "$has_cli" = 0 ]; then
  if [ -n "$(find "$(dirname "$deb")" -name pmmcurve-cli -type f -perm -u+x -print -quit)" ]; then
    echo "pmmcurve-cli was built beside the package but is not in it" >&2
    exit 1
  fi
  echo "NOTE: the package has no usr/bin/pmmcurve-cli yet (no pmmcurve-cli target in this tree):"
  echo "NOTE: the command-line run is skipped."
  exit 0
fi
cli=$root/usr/bin/pmmcurve-cli
version=$("$cli" --version)
if [ "$version" != "pmmcurve-cli 1.0.0.0" ]; then
  echo "pmmcurve-cli --version printed '$version', expected 'pmmcurve-cli 1.0.0.0'" >&2
  exit 1
fi
echo "$version"
out=$("$cli")
lines=$(printf '%s\n' "$out" | wc -l)
first=$(printf '%s\n' "$out" | head -n 1)
if [ "$lines" != 31 ] || [ "$first" != "0.000000E+000,7.988160E+002" ]; then
  echo "pmmcurve-cli with the initial texts printed $lines lines, the first '$first';" \
    "expected 31 lines, the first '0.000000E+000,7.988160E+002'" >&2
  exit 1
fi
echo "initial section: $lines lines, the first $first"

# The pictures come from the module the package puts in its private library folder.
module=$(find "$root/usr/lib" -path '*/pmmcurve/pmmcurve-pictures.so' -type f -print -quit)
if [ -z "$module" ]; then
  echo "missing from the package: usr/lib/<arch>/pmmcurve/pmmcurve-pictures.so" >&2
  exit 1
fi
picture=$root/check.png
QT_QPA_PLATFORM=offscreen "$cli" --steps 3 --png "$picture" >/dev/null
if [ "$(head -c 8 "$picture" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
  echo "pmmcurve-cli --png from the package made no PNG" >&2
  exit 1
fi
echo "picture module: ${module#"$root"}, --png made a PNG"

# The page's zip beside the package: one folder holding the whole page.
zips=(build-package/pmmcurve-web-*.zip)
if [ ${#zips[@]} -ne 1 ] || [ ! -f "${zips[0]}" ]; then
  echo "check_package: expected one pmmcurve-web-VERSION.zip in build-package/" >&2
  exit 1
fi
listing=$(/usr/bin/python3 -m zipfile -l "${zips[0]}")
for f in index.html app.js worker-source.js font-data.js style.css sw.js manifest.webmanifest; do
  if ! grep -q "^pmmcurve-web-[0-9.]*/$f " <<<"$listing"; then
    echo "check_package: ${zips[0]} lacks $f" >&2
    exit 1
  fi
done
echo "page: ${zips[0]} ($(stat -c %s "${zips[0]}") bytes)"
