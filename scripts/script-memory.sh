#!/usr/bin/env bash
# Peak resident memory of the headless runner and the display console under long scripts: 1,000,000 keys,
# a 5 MB key file of one key a byte, and a 12 MB console script. The figures of docs/reliability.md.
#
#   scripts/script-memory.sh     (the build in TQ_DEV_BUILD_DIR, build/dev by default; scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
build=$(tq_build_dir dev)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def lines(tokens, width=80):
    out, cur = [], ""
    for t in tokens:
        if len(cur) + len(t) + 1 > width:
            out.append(cur)
            cur = ""
        cur += (" " if cur else "") + t
    out.append(cur)
    return "\n".join(out) + "\n"
# A million keys: into the crossword, 999,994 letters typed into its squares, and out.
open(f"{work}/million.keys", "w").write(lines(["x", "x", "c"] + ["a"] * 999994 + ["0", "{Esc}"]))
# 5 MB of keys, one a byte, in lines of 79.
open(f"{work}/five.keys", "w").write(("x" * 79 + "\n") * 62500)
# 12 MB of display operations, results printed among them.
ops = ['plot_point 10,10 colour=4', 'draw_line 0,0 @8,3', 'print_text "abc"', 'text_cursor_row',
       'fill_box 1,1 20,20 colour=2']
out, n = [], 0
while n < 12_000_000:
    line = ops[len(out) % len(ops)]
    out.append(line)
    n += len(line) + 1
open(f"{work}/twelve.draw", "w").write("\n".join(out) + "\n")
PY

peak() {
  local label=$1
  shift
  /usr/bin/time -f "$label: peak RSS %M kB, %e s, status %x" "$@" >/dev/null 2>"$work/err" || true
  tail -1 "$work/err"
}
peak "1,000,000 keys (torval-quine-headless --keys-file)" "$build/src/host/torval-quine-headless" --keys-file "$work/million.keys"
peak "5 MB key file" "$build/src/host/torval-quine-headless" --keys-file "$work/five.keys"
peak "12 MB console script" "$build/src/host/torval-quine-draw" "$work/twelve.draw" --shots "$work"
