#!/usr/bin/env bash
# Browser tests of the web build: builds it, installs playwright-core from the lock file (no
# browser download; Debian's chromium is used) and runs web/tests in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
# The Debian packages are installed only when a tool is missing: node and npm may come from
# another source, which the package check cannot see.
missing=0
for tool in emcc node npm; do command -v "$tool" >/dev/null || missing=1; done
[ -x /usr/bin/chromium ] || missing=1
[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || missing=1
[ "$missing" -eq 0 ] || scripts/deps.sh web
scripts/web --build-only
cd web
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1 tests/
