#!/usr/bin/env bash
# The shipped game in CI (and the second game, games/lantern, after it): the scene check must report nothing, the walkthroughs must pass (also with
# keys only), and
# the sound files must match their recipes.
set -euo pipefail
cd "$(dirname "$0")/../.."
# LATCHKEY_BIN chooses another build of the program (default: the one scripts/test built).
bin=${LATCHKEY_BIN:-build/ci/app/latchkey}
[ -x "$bin" ] || { echo "no program at $bin (build it first, or set LATCHKEY_BIN)"; exit 1; }
"$bin" check games/demo
"$bin" playthrough games/demo games/demo/walkthrough.txt
"$bin" playthrough games/demo games/demo/walkthrough-resume.txt
"$bin" playthrough games/demo games/demo/walkthrough-android.txt --android
# Keyboard only: the key lines of walkthrough-keys.txt, and the full walkthroughs with every tap
# and drag played as Tab and Enter presses.
"$bin" playthrough games/demo games/demo/walkthrough-keys.txt
"$bin" playthrough games/demo games/demo/walkthrough.txt --keys
"$bin" playthrough games/demo games/demo/walkthrough-resume.txt --keys
# The random tester, a few seeds for a bounded time of play. "Please Watch" is the number lock's
# message for a code entered before its clue was seen, which the game logs at error level.
for seed in 1 2 3; do
  "$bin" explore games/demo --seconds 600 --seed "$seed" --allow "Please Watch"
done
sounds=$(mktemp -d)
cp -r games/demo/sounds "$sounds/"
"$bin" sounds "$sounds" >/dev/null
diff -r games/demo/sounds "$sounds/sounds" >/dev/null || { echo "games/demo/sounds differ from sounds/recipes.json; run latchkey sounds games/demo"; exit 1; }
rm -rf "$sounds"
# The second game, made from data only (games/lantern): its check, its walkthrough (also with keys
# only), a short random play and its sounds against their recipes.
"$bin" check games/lantern
"$bin" playthrough games/lantern games/lantern/walkthrough.txt
"$bin" playthrough games/lantern games/lantern/walkthrough.txt --keys
"$bin" explore games/lantern --seconds 120 --seed 1 --allow "Please Watch"
sounds=$(mktemp -d)
cp -r games/lantern/sounds "$sounds/"
"$bin" sounds "$sounds" >/dev/null
diff -r games/lantern/sounds "$sounds/sounds" >/dev/null || { echo "games/lantern/sounds differ from sounds/recipes.json; run latchkey sounds games/lantern"; exit 1; }
rm -rf "$sounds"
