#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from the repository's .clang-format, as
# Debian's clang-format 14 applies it (other versions format some constructs differently).
# `scripts/format` (or clang-format-14 -i FILE) rewrites a file in place.
set -euo pipefail
cd "$(dirname "$0")/../.."
fmt=${CLANG_FORMAT:-clang-format-14}
command -v "$fmt" >/dev/null || { echo "format: $fmt is missing (scripts/deps.sh installs clang-format-14)"; exit 1; }
# Tracked files only, so build folders and scratch files never count.
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
[ "${#files[@]}" -gt 0 ] || { echo "format: no C++ files found"; exit 1; }
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$(nproc)" sh -c 'for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$fmt" |
  sort)
if [ -n "$bad" ]; then
  echo "format: $(echo "$bad" | wc -l) of ${#files[@]} C++ files differ from .clang-format:"
  echo "$bad" | sed 's/^/  /'
  echo "format: run scripts/format to rewrite them"
  exit 1
fi
echo "format: ${#files[@]} C++ files match .clang-format"
