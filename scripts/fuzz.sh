#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang++-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seed corpus in tests/fuzz/corpus.
#
#   scripts/fuzz.sh              20000 inputs per target (what scripts/test.sh runs)
#   scripts/fuzz.sh 1000000      a million inputs per target
#   FUZZ_SECONDS=3600 scripts/fuzz.sh    an hour per target instead of a count
#
# TQ_FUZZ_BUILD_DIR sets the build directory (build/fuzz; scripts/lib/build-dirs.sh). New inputs go to a scratch
# directory, never into tests/fuzz/corpus; an input that fails is kept in the build directory's fuzz-artifacts/
# and printed.
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
source "$(dirname "$0")/lib/build.sh"
build=$(tq_build_dir fuzz)
runs=${1:-20000}

if ! command -v clang++-14 >/dev/null || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "fuzz.sh: needs clang-14 and libclang-rt-14-dev (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 1
fi

cmake --preset fuzz -B "$build" >/dev/null
tq_build "$build" --target macro_fuzz draw_console_fuzz key_script_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
if [ -n "${FUZZ_SECONDS:-}" ]; then limit=(-max_total_time="$FUZZ_SECONDS"); else limit=(-runs="$runs"); fi

for target in macro draw_console key_script; do
  mkdir -p "$work/$target"
  if ! "$build/tests/fuzz/${target}_fuzz" "${limit[@]}" -max_len=4096 -timeout=10 -rss_limit_mb=1536 \
      -print_final_stats=1 -artifact_prefix="$artifacts/${target}-" "$work/$target" "tests/fuzz/corpus/$target" \
      >"$work/$target.log" 2>&1; then
    tail -40 "$work/$target.log"
    echo "fuzz.sh: ${target}_fuzz failed; the input is in $artifacts" >&2
    exit 1
  fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$work/$target.log")
  echo "${target}_fuzz: $executed inputs, peak RSS $peak MB, no failure"
done
