#!/usr/bin/env bash
# Prints the figures of docs/figures.md: the benchmarks' ratios and the peak
# memory of a headless run through every page.
#
# usage: scripts/figures.sh    (the build in TQ_DEV_BUILD_DIR, build/dev by default; scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
build=$(tq_build_dir dev)
for bench in display_bench leaf_bench title_bench crossword_bench; do
  echo "== $bench"
  "$build/bench/$bench" --benchmark_min_time=0.5 2>/dev/null | grep -E 'ratio|pixels|^BM_|^Large|us$'
done
echo "== peak memory of a headless run through every page"
/usr/bin/time -f "maximum resident set size: %M kB" "$build/src/host/torval-quine-headless" \
  --keys 'x x a + q + 0 + - 0 - q - ? b / {Space} q ? c / x 0 ? a {Esc}' 2>&1 >/dev/null | tail -1
