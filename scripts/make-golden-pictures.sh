#!/usr/bin/env bash
# Writes the golden pictures of tests/golden/ from the headless runner: one
# picture of every screen of the magazine. Run it only after looking at the
# new pictures and comparing them with what the pages must show; the test
# GoldenPictures.EveryScreenAsLookedAt then holds the magazine to them. The
# pictures that the README shows (docs/title.png, docs/crossword.png) are
# copied from them again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
out=tests/golden
script=$(cat "$out/walk.keys")
rm -f "$out"/*.png "$out"/*.json
"$build/src/host/torval-quine-headless" --keys "$script" --shots "$out" >/dev/null
rm -f "$out"/*.json
cp "$out/title.png" "$out/crossword.png" docs/
ls "$out"
