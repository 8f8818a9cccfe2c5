#!/usr/bin/env bash
# Copies the page and the chart library it uses into a build folder that already
# holds the module (velk.mjs): bash web/build-page.sh build-web
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:?usage: build-page.sh OUTPUT_FOLDER}"
mkdir -p "$out/vendor"

# The chart library comes from npm, pinned by the lockfile.
if [ ! -d "$here/node_modules/uplot/dist" ]; then
    npm ci --prefix "$here" --no-audit --no-fund
fi

cp "$here"/index.html "$here"/style.css "$here"/*.mjs "$out/"
cp "$here/node_modules/uplot/dist/uPlot.esm.js" "$here/node_modules/uplot/dist/uPlot.min.css" \
    "$out/vendor/"
cp "$here/node_modules/uplot/LICENSE" "$out/vendor/uPlot.LICENSE" 2>/dev/null || true
echo "page copied to $out"
