#!/usr/bin/env bash
# The page's core as WebAssembly: the Qt-free rooms, pmmcurve-cli's Qt-free library and the
# binding of web/ built with Debian's emscripten (web/CMakeLists.txt) into build-web/:
#   build-web/pmmcurve_core.js   the binding: a script defining the factory pmmcurve_core (and
#                                module.exports under node), the WebAssembly inside
#
#   bash scripts/build-web.sh [BUILD_FOLDER]        (default build-web)
#
# Needs Debian's emscripten and node (web/README.md). The folder is kept for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}

command -v emcmake >/dev/null || { echo "build-web: emcmake not found (apt-get install emscripten)" >&2; exit 2; }
node=$(command -v node) || { echo "build-web: node not found" >&2; exit 2; }
# emcc's JavaScript tools need Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Node 20's global fetch makes the generated loader fetch its own file; programs run by
# CMake (checks, tests) run without it.
emulator="$node;--no-experimental-fetch"
# nlohmann/json is headers alone: its folder alone is given to the build (not /usr/include,
# whose other headers are this machine's C library's).
mkdir -p "$build/json-include"
ln -sfn /usr/include/nlohmann "$build/json-include/nlohmann"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
start=$(date +%s)
emcmake cmake -S web -B "$build" ${PMM_WEB_EXCEPTIONS:+-DPMM_WEB_EXCEPTIONS=$PMM_WEB_EXCEPTIONS} -DCMAKE_BUILD_TYPE=Release -DPMM_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" \
  -DPMM_NLOHMANN_JSON_INCLUDE="$PWD/$build/json-include" "${launcher[@]}" >/dev/null
nice -n 10 cmake --build "$build" -j2 --target pmmcurve_core
echo "build-web: built in $(($(date +%s) - start)) s"
ls -l "$build/pmmcurve_core.js"

# The page: web/site/ with the core, the font and the canvas font's metrics, in $build/site/:
#   worker-source.js   the core's script and worker.js as one text, for a worker made from a
#                      blob (a browser refuses a worker's script from file://)
#   font-data.js       Carlito (regular and bold, Latin-1 and the sheet's signs, without hinting)
#                      as base64 WOFF2, loaded with the FontFace API (file:// refuses font files
#                      to a page)
#   canvas-font.js     the canvas font's metrics (web/canvas-font.json) for the diagram's SVG
#   sw.js              the service worker, with the list of files and a version from their bytes
site=$build/site
rm -rf "$site"
mkdir -p "$site"
cp web/site/index.html web/site/app.js web/site/list-view.js web/site/loads.js web/site/sheet.js \
  web/site/style.css web/site/manifest.webmanifest "$site/"
cp res/pmmcurve.svg "$site/pmmcurve.svg"
cp res/icons/256x256/pmmcurve.png "$site/pmmcurve.png"
node -e '
  const fs = require("fs");
  const [core, worker, out] = process.argv.slice(1);
  const text = fs.readFileSync(core, "utf8") + "\n" + fs.readFileSync(worker, "utf8");
  fs.writeFileSync(out, "// The core and the worker'"'"'s script, made by scripts/build-web.sh.\n" +
    "globalThis.pmm_worker_source = " + JSON.stringify(text) + ";\n");
' "$build/pmmcurve_core.js" web/site/worker.js "$site/worker-source.js"
unicodes='U+0020-007E,U+00A0-00FF,U+00B7,U+2013,U+2014,U+2018-201D,U+2022,U+2026,U+2190-2193,U+2212,U+2264,U+2265,U+03B1,U+03B2,U+03B5,U+03BE'
fonts=/usr/share/fonts/truetype/crosextra
{
  echo "// Carlito (SIL Open Font License), subset to the page's characters, made by scripts/build-web.sh."
  printf 'globalThis.pmm_font_data = {'
  for weight in Regular Bold; do
    /usr/bin/python3 -m fontTools.subset "$fonts/Carlito-$weight.ttf" --unicodes="$unicodes" \
      --no-hinting --flavor=woff2 --output-file="$build/carlito-$weight.woff2" 2>/dev/null
    printf '%s: "%s", ' "$(echo "$weight" | tr 'A-Z' 'a-z')" "$(base64 -w0 "$build/carlito-$weight.woff2")"
  done
  echo '};'
} > "$site/font-data.js"
# The sheet's drawings measure their labels in the sheet's font, 7.5 pt Carlito in half points
# (15 units to the em), as the PDF's layout does: the advances read off the font itself.
/usr/bin/python3 - "$fonts/Carlito-Regular.ttf" > "$site/sheet-font.js" <<'PY'
import json, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
em, size = font['head'].unitsPerEm, 15
cmap, hmtx, os2 = font.getBestCmap(), font['hmtx'], font['OS/2']
scale = lambda units: int(units * size / em + 0.5)
chars = [chr(c) for c in range(0x20, 0x7F)] + list('\u00b7\u00b2\u03be\u2013\u2026')
advances = {c: scale(hmtx[cmap[ord(c)]][0]) for c in chars if ord(c) in cmap}
metrics = {'family': "'Carlito', sans-serif", 'pixel_size': size,
           'ascent': scale(os2.usWinAscent), 'height': scale(os2.usWinAscent + os2.usWinDescent),
           'default_advance': advances['0'], 'advances': advances}
print("// The sheet's font metrics (Carlito at 15 units to the em), made by scripts/build-web.sh.")
print('globalThis.pmm_sheet_font = ' + json.dumps(metrics, ensure_ascii=False) + ';')
PY
{
  echo "// The canvas font's metrics (web/canvas-font.json), for the diagram's SVG."
  printf 'globalThis.pmm_canvas_font = %s;\n' "$(tr -d '\n' < web/canvas-font.json)"
} > "$site/canvas-font.js"
files=$(cd "$site" && ls | sort)
version=$(cd "$site" && cat $files | sha256sum | cut -c1-16)
list=$( (echo ./; echo "$files") | sed 's/.*/"&"/' | paste -sd, -)
sed -e "s/@VERSION@/$version/" -e "s|@FILES@|$list|" web/site/sw.js > "$site/sw.js"
echo "build-web: the page is in $site/ ($(cat "$site"/* | wc -c) bytes, $(cat "$site"/* | gzip -9 | wc -c) gzipped)"
