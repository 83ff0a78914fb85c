#!/bin/sh
# Regenerates the small seed files of the decoder fuzz targets (needs imagemagick and sox).
set -eu
root="$(dirname "$0")/../../fuzz/corpus"
img="$root/image_decode"; wav="$root/wav_decode"; ogg="$root/ogg_decode"
mkdir -p "$img" "$wav" "$ogg"
convert -size 4x4 gradient:red-blue "PNG32:$img/rgba.png"
convert -size 4x4 xc:gray50 -depth 16 "PNG48:$img/rgb16.png"
convert -size 4x4 gradient:white-black -colors 4 "PNG8:$img/palette.png"
convert -size 8x8 gradient:green-yellow -quality 80 "$img/baseline.jpg"
convert -size 8x8 gradient:green-yellow -interlace JPEG "$img/progressive.jpg"
convert -size 8x8 gradient:white-black -colorspace Gray "$img/grey.jpg"
sox -n -r 8000 -c 1 -b 16 "$wav/mono16.wav" synth 0.01 sine 440
sox -n -r 8000 -c 2 -b 8 "$wav/stereo8.wav" synth 0.01 square 300
cp "$(dirname "$0")/../../tests/host/audio/fixtures/"*.ogg "$ogg/"
