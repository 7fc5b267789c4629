#!/usr/bin/env bash
# Resident memory of the storm: the storm test run with 10,000 keys and with 1,000,000 (or STORM_KEYS), each in
# a process of its own, reading VmHWM (peak) and VmRSS (at the end) from /proc/self/status as the storm
# reports them. Passes when the long storm's figures are within 1 MB (1024 kB) of the short one's.
#
#   scripts/storm-memory.sh      (TQ_DEV_BUILD_DIR: a dev-preset build with shell_tests, build/dev by default;
#                                 scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
build=$(tq_build_dir dev)
long=${STORM_KEYS:-1000000}
seed=${TQ_STORM_SEED:-7}
binary="$build/tests/shell_tests"
[ -x "$binary" ] || { echo "storm-memory.sh: $binary is not built" >&2; exit 1; }

figures() {  # KEYS -> "HWM RSS" in kB
  local line
  line=$(TQ_STORM_KEYS=$1 TQ_STORM_SEED=$seed TQ_STORM_REPORT=1 "$binary" --gtest_filter='Storm.*' | grep '^storm:')
  echo "$line" >&2
  echo "$(sed -n 's/.*VmHWM:[[:space:]]*\([0-9]*\) kB.*/\1/p' <<<"$line") $(sed -n 's/.*VmRSS:[[:space:]]*\([0-9]*\) kB.*/\1/p' <<<"$line")"
}

read -r short_hwm short_rss < <(figures 10000)
read -r long_hwm long_rss < <(figures "$long")
echo "10000 keys: VmHWM $short_hwm kB, VmRSS $short_rss kB"
echo "$long keys: VmHWM $long_hwm kB, VmRSS $long_rss kB"
if (( long_hwm - short_hwm > 1024 || long_rss - short_rss > 1024 )); then
  echo "storm-memory.sh: resident memory grew by more than 1 MB over the long storm" >&2
  exit 1
fi
echo "within 1 MB"
