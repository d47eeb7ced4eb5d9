#!/bin/sh
# Redraws the analyser's icons, cursor and About box pictures into res/analyser/images.
# Usage: scripts/draw-artwork.sh [BUILD_DIR]   (default build/art, configured here when missing)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build/art"}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPACTERRA_TESTS=OFF
fi
cmake --build "$build" --target pacterra_draw_artwork
QT_QPA_PLATFORM=offscreen "$build/res/analyser/pacterra_draw_artwork" "$root/res/analyser/images"
