#!/usr/bin/env bash
# Sets up, builds and starts the magazine in its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev
if [ -x build/dev/src/host/window/torval-quine ]; then
  exec build/dev/src/host/window/torval-quine
fi
# Without the window, a short walk through the magazine in the headless runner.
exec build/dev/src/host/torval-quine-headless --keys 'x x a + + ? b {Esc}'
