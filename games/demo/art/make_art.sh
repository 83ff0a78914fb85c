#!/bin/sh
# Draws the game's pictures (needs ImageMagick): six inventory box skins and the two cursors.
# The rest of the art is vector shapes in the scene files.
set -eu
cd "$(dirname "$0")"
i=1
for pair in "#2c3e66 #18223d" "#35506b #1c2b3d" "#3b4d7a #1d2745" "#2d4a5a #152630" "#463a66 #221a3d" "#3a3f55 #1a1d2b"; do
  top=${pair% *}; bottom=${pair#* }
  convert -size 110x110 "gradient:$top-$bottom" \
    \( -size 110x110 xc:none -fill white -draw "roundrectangle 2,2 107,107 18,18" \) \
    -compose DstIn -composite \
    -fill none -stroke "#f2c66d88" -strokewidth 3 -draw "roundrectangle 4,4 105,105 16,16" \
    -define png:compression-level=9 "PNG32:box$i.png"
  i=$((i + 1))
done
convert -size 32x32 xc:none -fill "#f2c66d" -stroke "#2b1d10" -strokewidth 2 \
  -draw "polygon 2,2 2,26 9,19 14,30 19,28 14,17 24,17" "PNG32:cursor.png"
convert -size 32x32 xc:none -fill none -stroke "#2b1d10" -strokewidth 5 -draw "circle 13,13 13,4" \
  -stroke "#f2c66d" -strokewidth 3 -draw "circle 13,13 13,4" -stroke "#2b1d10" -strokewidth 6 -draw "line 19,19 29,29" \
  -stroke "#f2c66d" -strokewidth 3 -draw "line 19,19 29,29" "PNG32:cursor_look.png"
# The circle drawn around a found difference (a fill image grows it round).
convert -size 120x120 xc:none -fill none -stroke "#ff4040" -strokewidth 9 -draw "circle 60,60 60,8" "PNG32:ring.png"
