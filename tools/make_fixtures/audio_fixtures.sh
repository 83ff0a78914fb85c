#!/bin/sh
# Regenerates the small Ogg Vorbis files the sound tests decode (needs sox with Vorbis support).
# The tests check lengths and channel counts, so keep these parameters in step with them.
set -eu
out="$(dirname "$0")/../../tests/host/audio/fixtures"
mkdir -p "$out"
sox -n -r 22050 -c 1 "$out/tone_mono.ogg" synth 0.5 sine 440 vol 0.5
sox -n -r 44100 -c 2 "$out/tone_stereo.ogg" synth 0.25 sine 440 sine 660 vol 0.5
