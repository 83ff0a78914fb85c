#!/usr/bin/env bash
# Renders a game's pictures from their vector sources: every GAME/art-src/NAME.svg becomes
# GAME/art/NAME.png at the SVG's own width and height (Debian's rsvg-convert, librsvg2-bin).
# When optipng is installed the rendered PNGs are then recompressed losslessly, keeping their
# colour type and bit depth (about an eighth smaller, for a lighter web data package); without
# it they stay as rsvg-convert writes them, with the same pixels.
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
jobs=$(nproc 2>/dev/null || echo 4)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
rendered=()
for game in "${games[@]}"; do
  [ -d "$game/art-src" ] || { echo "render_art: $game has no art-src folder"; failed=1; continue; }
  mkdir -p "$game/art" "$tmp/$game"
  for svg in "$game"/art-src/*.svg; do
    [ -e "$svg" ] || continue
    name=$(basename "$svg" .svg)
    out="$game/art/$name.png"
    if [ $check -eq 1 ]; then
      rsvg-convert --format png -o "$tmp/$game/$name.png" "$svg"
      if [ ! -e "$out" ]; then
        echo "render_art: $out is missing (run tools/render_art.sh $game)"; failed=1
      else
        rendered+=("$tmp/$game/$name.png" "$out" "$svg" "$game")
      fi
    else
      rsvg-convert --format png -o "$out" "$svg"
      rendered+=("$out")
    fi
  done
done
[ ${#rendered[@]} -eq 0 ] && exit $failed
if [ $check -eq 1 ]; then
  # The committed PNGs are usually recompressed, so most are compared by decoded pixels, which is
  # slow in Python: one comparison per processor at a time.
  printf '%s\0' "${rendered[@]}" | xargs -0 -n4 -P"$jobs" sh -c '
    cmp -s "$1" "$2" || python3 tools/png_pixels.py "$1" "$2" ||
      { echo "render_art: $2 does not match $3 (run tools/render_art.sh $4)"; exit 1; }' sh || failed=1
elif command -v optipng >/dev/null; then
  # -nc -nb -np: no colour type, bit depth or palette change, so the files stay 8-bit RGB(A) as
  # rendered and --check compares them pixel for pixel; -strip all drops the background chunk.
  printf '%s\0' "${rendered[@]}" | xargs -0 -n1 -P"$jobs" optipng -quiet -o2 -nc -nb -np -strip all || failed=1
else
  echo "render_art: optipng is missing, the pictures are left as rendered (apt-get install optipng)"
fi
exit $failed
