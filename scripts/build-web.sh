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

# The page: web/site/ with the core and the canvas font's metrics, in $build/site/.
site=$build/site
mkdir -p "$site"
cp web/site/index.html web/site/app.js web/site/style.css "$build/pmmcurve_core.js" "$site/"
{
  echo "// The canvas font's metrics (web/canvas-font.json), for the diagram's SVG."
  printf 'globalThis.pmm_canvas_font = %s;\n' "$(tr -d '\n' < web/canvas-font.json)"
} > "$site/canvas-font.js"
echo "build-web: the page is in $site/"
