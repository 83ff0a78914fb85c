#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/NAME.cpp) with clang, libFuzzer, ASan and UBSan (undefined
# behaviour stops a run) and runs them side by side, each for FUZZ_SECONDS (default 60) on a copy
# of its hand-made seeds (fuzz/seeds/NAME: typical files and inputs that once failed, never merged
# away) and its corpus (fuzz/corpus/NAME: grown from earlier runs). A crash, leak or sanitizer report fails the script and names
# the input that caused it.
#   FUZZ_SECONDS=N        time per target
#   FUZZ_JOBS=N           targets run at once (default: one per target, at most the CPU count)
#   FUZZ_TARGETS="a b"    only these targets
#   FUZZ_UPDATE_CORPUS=1  merge what the runs found (inputs reaching new code) into fuzz/corpus
#   FUZZ_BUILD_JOBS=N     compile jobs (default: the CPU count, at most 8)
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${FUZZ_SECONDS:-60}
build=build/fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLATCHKEY_FUZZ=ON -DLATCHKEY_TESTS=OFF -DLATCHKEY_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
targets=${FUZZ_TARGETS:-$(cd fuzz && ls *.cpp | sed 's/\.cpp$//')}
cpus=$(nproc)
build_jobs=${FUZZ_BUILD_JOBS:-$cpus}; [ "$build_jobs" -gt 8 ] && build_jobs=8
cmake --build "$build" -j"$build_jobs" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

count=$(echo $targets | wc -w)
jobs=${FUZZ_JOBS:-$count}; [ "$jobs" -gt "$cpus" ] && jobs=$cpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local t=$1 corpus="$work/$1" log="$build/fuzz_$1.log"
  mkdir -p "$corpus" "$work/$t-crash"
  [ -d "fuzz/seeds/$t" ] && cp -r "fuzz/seeds/$t/." "$corpus/"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$corpus/"
  if "$build/fuzz/fuzz_$t" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$work/$t-crash/" "$corpus" >"$log" 2>&1; then
    printf '%-14s %s, corpus %s -> %s\n' "$t" "$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" |
      grep -Eo '[0-9]+$') runs" "$(ls "fuzz/corpus/$t" 2>/dev/null | wc -l)" "$(ls "$corpus" | wc -l)"
    if [ "${FUZZ_UPDATE_CORPUS:-0}" = 1 ]; then
      # The smallest set of old and new inputs that reaches every edge the run reached (edges, not
      # hit counts, so the repository keeps a few hundred files rather than thousands).
      local merged="$work/$t-merged"
      mkdir -p "$merged"
      "$build/fuzz/fuzz_$t" -use_counters=0 -set_cover_merge=1 -max_len=65536 "$merged" "fuzz/corpus/$t" "$corpus" \
        >"$log.merge" 2>&1 && rm -rf "fuzz/corpus/$t" && mkdir -p "fuzz/corpus/$t" && cp "$merged"/* "fuzz/corpus/$t/"
    fi
  else
    echo "fuzz_$t FAILED (log: $log)"
    tail -50 "$log"
    for f in "$work/$t-crash"/*; do
      [ -e "$f" ] || continue
      mkdir -p "$build/crashes"
      cp "$f" "$build/crashes/$t-$(basename "$f")"
      echo "input kept as $build/crashes/$t-$(basename "$f")"
    done
    return 1
  fi
}
export -f run_one
export work build secs

echo "fuzzing $count targets, ${secs}s each, $jobs at a time"
start=$(date +%s)
status=0
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
echo "fuzzing took $(( $(date +%s) - start ))s"
exit $status
