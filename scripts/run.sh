#!/usr/bin/env bash
# Sets up what the magazine's programs need, builds only them (optimised: the run preset, no tests or
# benchmarks), and starts the magazine in its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --preset run >/dev/null
cmake --build --preset run
if [ -x build/run/src/host/window/torval-quine ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/run/src/host/window/torval-quine
fi
# With no window (or no display to open it on), a short walk through the magazine in the headless runner.
exec build/run/src/host/torval-quine-headless --keys 'x x a + q + 0 {Esc}'
