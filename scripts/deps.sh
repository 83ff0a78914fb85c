#!/usr/bin/env bash
# Installs the Debian packages Latchkey needs, if any are missing. Usage: scripts/deps.sh [build|test|web]
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build pkg-config
  libsdl2-dev libgles-dev libegl-dev libopenal-dev libcurl4-openssl-dev libspng-dev libjpeg62-turbo-dev
  nlohmann-json3-dev libstb-dev libvorbis-dev fonts-dejavu-core)
# rsvg-convert renders the pictures from their SVG sources (tools/render_art.sh, scripts/test.d/art.sh).
test_art_pkgs=(librsvg2-bin)
test_pkgs=(googletest libgtest-dev libbenchmark-dev xvfb xauth python3 clang libclang-rt-14-dev clang-format-14)
# node-terser shortens the engine's JavaScript after the link (web/tools/minify_engine.mjs), binaryen's
# wasm-opt its module, fontTools the page's copy of the default font (app/web/web.cmake).
web_pkgs=(emscripten binaryen chromium node-terser python3-fonttools)
# Node and npm may come from elsewhere than Debian (a newer Node); install Debian's only when absent.
command -v node >/dev/null || web_pkgs+=(nodejs)
command -v npm >/dev/null || web_pkgs+=(npm)

want=("${build_pkgs[@]}")
case "${1:-build}" in
  test) want+=("${test_pkgs[@]}" "${test_art_pkgs[@]}") ;;
  web) want+=("${test_pkgs[@]}" "${test_art_pkgs[@]}" "${web_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
