#!/bin/sh
# Regenerates hub/lunar_table.inc and hub/tests/data/lunar_reference.tsv from
# the published lunar calendar data of the npm package lunar-javascript.
# The package is installed into a throw-away folder; nothing of it is kept.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
npm install --silent --no-audit --no-fund --prefix "$work" lunar-javascript@1.7.7 >/dev/null
NODE_PATH="$work/node_modules" node "$here/scripts/gen-lunar-table.js" "$here"
