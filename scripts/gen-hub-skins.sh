#!/usr/bin/env bash
# Redraws the hub's pictures into resources/PIC: builds the drawing program in
# the given build folder (default build), draws PNG files into a temporary
# folder and converts the pictures the hub loads by GIF name with ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
cmake --build "$build" --target gen-hub-skins
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/gen-hub-skins" "$tmp"
out="$root/resources/PIC"
mkdir -p "$out"
for f in "$tmp"/*.png; do
  name=$(basename "$f" .png)
  case "$name" in
    MFBack|Mosvel) cp "$f" "$out/$name.png" ;;                 # loaded as PNG
    *) convert "$f" -dither None -colors 255 "$out/$name.gif" ;;
  esac
done
echo "pictures written to $out"
