#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised build's tests, then the whole suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the programs built as scripts/run.sh builds them, the Debian
# package (installed and tried as root, and checked by lintian), the fuzz targets, then the web page in
# headless Chromium. A warning of any of these builds fails the run.
#
# usage: scripts/test.sh            all of that (what CI runs)
#        scripts/test.sh --help     this text
# The build folders are build/dev, build/asan, build/run, build/package, build/fuzz and build/web, or those that
# TQ_DEV_BUILD_DIR and the others name (scripts/lib/build-dirs.sh).
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
source "$(dirname "$0")/lib/build.sh"
case "${1:-}" in
  "") ;;
  -h|--help|help) tq_usage; exit 0 ;;
  *) tq_usage >&2; exit 2 ;;
esac
scripts/setup.sh
jobs=$(nproc)
# A warning of any build here fails the run (scripts/lib/build.sh), the scripts it runs included.
export TQ_WARNINGS_FAIL=1

dev_build=$(tq_build_dir dev)
cmake --preset dev -B "$dev_build" >/dev/null
tq_build "$dev_build"
ctest --preset dev --test-dir "$dev_build" -j "$jobs"

asan_build=$(tq_build_dir asan)
cmake --preset asan -B "$asan_build" >/dev/null
tq_build "$asan_build"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan --test-dir "$asan_build" -j "$jobs"

# The programs alone, optimised, as scripts/run.sh builds them: built only, for their warnings.
run_build=$(tq_build_dir run)
cmake --preset run -B "$run_build" >/dev/null
tq_build "$run_build"

# The Debian package: built, installed with apt, tried and removed again (as root; skipped otherwise), and
# checked by lintian.
scripts/package.sh test
scripts/package.sh lint

# The fuzz targets, a fixed number of inputs each, under the same sanitizers.
scripts/fuzz.sh 20000

# The web page: built with emscripten and walked in headless Chromium, compared with the headless runner.
scripts/web.sh test

echo "All tests passed."
