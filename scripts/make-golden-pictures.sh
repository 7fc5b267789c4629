#!/usr/bin/env bash
# Writes the golden pictures of tests/golden/ from the headless runner: one
# picture of every screen of the magazine. Run it only after looking at the
# new pictures and comparing them with what the pages must show; the test
# GoldenPictures.EveryScreenAsLookedAt then holds the magazine to them. The
# pictures that the README shows (docs/title.png, docs/crossword.png) are
# copied from them again. The walk's keys are those of tests/golden/walk.keys.
#
# usage: scripts/make-golden-pictures.sh    (the build in TQ_DEV_BUILD_DIR, build/dev by default;
#                                          scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
build=$(tq_build_dir dev)
out=tests/golden
rm -f "$out"/*.png "$out"/*.json
"$build/src/host/torval-quine-headless" --keys-file "$out/walk.keys" --shots "$out" >/dev/null
rm -f "$out"/*.json
cp "$out/title.png" "$out/crossword.png" docs/
ls "$out"

# The puzzles' sheet after the same walk, on Letter paper, as poppler renders it in grey at 36 dots an inch: the
# test PuzzleSheet.PagesAsLookedAt holds the sheet to these pages.
sheet=$(mktemp -d)
trap 'rm -rf "$sheet"' EXIT
"$build/src/host/torval-quine-headless" --keys-file "$out/walk.keys" --shots "$sheet" --puzzles "$sheet" \
  --paper letter >/dev/null
mkdir -p "$out/puzzles"
rm -f "$out"/puzzles/*.png
pdftoppm -r 36 -gray -png "$sheet/puzzles.pdf" "$out/puzzles/sheet-letter"
ls "$out/puzzles"
