#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised build, then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# web page in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j "$jobs"

# The Debian package: built, installed with apt, tried and removed again (as root; skipped otherwise), and
# checked by lintian.
scripts/package.sh test
scripts/package.sh lint

# The fuzz targets, a fixed number of inputs each, under the same sanitizers.
scripts/fuzz.sh 20000

# The web page: built with emscripten and walked in headless Chromium, compared with the headless runner.
scripts/web.sh test

echo "All tests passed."
