#!/usr/bin/env bash
# Browser tests of the web build: builds it, installs playwright-core from the lock file (no
# browser download; Debian's chromium is used) and runs web/tests in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps.sh web
scripts/web --build-only
cd web
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1 tests/
