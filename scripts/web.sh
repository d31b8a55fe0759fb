#!/usr/bin/env bash
# Sets everything up, builds the page (scripts/build-web.sh) and serves it on this machine:
#   bash scripts/web.sh [PORT]       (default 8080) -> http://127.0.0.1:PORT/
# The folder build-web/site/ is the whole page: it also opens from file:// and from any static
# web server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build-web.sh build-web
exec node web/serve.mjs build-web/site "${1:-8080}"
