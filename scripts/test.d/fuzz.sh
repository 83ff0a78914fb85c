#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan) and runs each for a bounded time
# on its seed corpus. FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${FUZZ_SECONDS:-20}
build=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLATCHKEY_FUZZ=ON -DLATCHKEY_TESTS=OFF -DLATCHKEY_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
targets=$(cd fuzz && ls *.cpp | sed 's/\.cpp$//')
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$build" -j"$jobs" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)
for t in $targets; do
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$corpus/"
  echo "fuzz_$t: ${secs}s"
  "$build/fuzz/fuzz_$t" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 "$corpus" 2>"$build/fuzz_$t.log" \
    || { tail -40 "$build/fuzz_$t.log"; exit 1; }
  grep -E '^Done|#[0-9]+.*DONE' "$build/fuzz_$t.log" | tail -1 || true
  rm -rf "$corpus"
done
