#!/usr/bin/env bash
# The shipped pictures must match their vector sources (games/*/art-src/*.svg).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/render_art.sh --check
