#!/usr/bin/env bash
# Renders a game's pictures from their vector sources: every GAME/art-src/NAME.svg becomes
# GAME/art/NAME.png at the SVG's own width and height (Debian's rsvg-convert, librsvg2-bin).
# The sources open and edit in Inkscape; commit the rendered PNGs with them.
#
#   tools/render_art.sh                    render every game under games/ that has an art-src folder
#   tools/render_art.sh games/demo ...     render these games
#   tools/render_art.sh --check [GAME...]  render into a temporary folder and fail when a committed
#                                          PNG is missing or its pixels differ from its source
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
command -v rsvg-convert >/dev/null || { echo "render_art: rsvg-convert is missing (apt-get install librsvg2-bin)"; exit 1; }
games=("$@")
if [ ${#games[@]} -eq 0 ]; then
  for d in games/*/; do [ -d "$d/art-src" ] && games+=("${d%/}"); done
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
for game in "${games[@]}"; do
  [ -d "$game/art-src" ] || { echo "render_art: $game has no art-src folder"; failed=1; continue; }
  mkdir -p "$game/art"
  for svg in "$game"/art-src/*.svg; do
    [ -e "$svg" ] || continue
    name=$(basename "$svg" .svg)
    out="$game/art/$name.png"
    if [ $check -eq 1 ]; then
      rsvg-convert --format png -o "$tmp/$name.png" "$svg"
      if [ ! -e "$out" ]; then
        echo "render_art: $out is missing (run tools/render_art.sh $game)"; failed=1
      elif ! cmp -s "$tmp/$name.png" "$out" && ! python3 tools/png_pixels.py "$tmp/$name.png" "$out"; then
        echo "render_art: $out does not match $svg (run tools/render_art.sh $game)"; failed=1
      fi
    else
      rsvg-convert --format png -o "$out" "$svg"
    fi
  done
done
exit $failed
