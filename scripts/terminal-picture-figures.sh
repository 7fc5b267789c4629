#!/usr/bin/env bash
# Figures of the terminal's pictures, measured in xterm's VT340 emulation (sixel) on a virtual X server: the
# bytes written to the terminal at each stop of a walk through every section, and the time from the key's
# arrival (the read that brings it) to the end of the last write it causes, from strace's timestamps (strace
# adds a few microseconds to each system call it records). TQ_FONT picks xterm's font (6x13 when unset);
# TQ_LARGEST_IMAGE, when set (e.g. 2000x2000), the largest sixel image xterm draws (1000x1000 when unset), so
# that the 220 x 78 cells show the screen twice; TQ_TERMINAL_DISPLAY=cells, the same walk in the text cells (2 x 2
# terminal cells for each cell of the screen at this size).
# Usage: scripts/terminal-picture-figures.sh   (the build in TQ_DEV_BUILD_DIR, build/dev by default;
#                                              scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"

build=$(tq_build_dir dev)
program=$(realpath "$build/src/host/window/torval-quine")
work=$(mktemp -d)
xvfb_pid=""
xterm_pid=""
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

resources=(-xrm 'XTerm*internalBorder: 0' -xrm 'XTerm*numColorRegisters: 256')
[ -n "${TQ_LARGEST_IMAGE:-}" ] && resources+=(-xrm "XTerm*maxGraphicSize: $TQ_LARGEST_IMAGE")
shown=""
[ -n "${TQ_TERMINAL_DISPLAY:-}" ] && shown="--terminal-display $TQ_TERMINAL_DISPLAY"
xterm -ti vt340 -fn "${TQ_FONT:-6x13}" -geometry 220x78+0+0 "${resources[@]}" -e sh -c \
  "LC_ALL=C.UTF-8 strace -qq -ttt -T -e trace=read,write -o '$work/trace' '$program' --terminal $shown; echo \$? > '$work/status'; exec sleep 600" \
  2>/dev/null &
xterm_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$xterm_pid" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
xdotool windowfocus --sync "$window"
sleep 2

names=(title)
stop() {  # name, then xdotool key names
  names+=("$1")
  shift
  xdotool key --delay 300 "$@"
  sleep 1.5
}
stop masthead x
stop index x
stop editorial a
stop crossnumber plus
stop crossnumber_moved Right
stop crossnumber_typed 5
stop crossnumber_solution slash
stop crossnumber_board space
stop crossnumber_left q
stop crossword plus
stop crossword_moved Down
stop crossword_typed a
stop crossword_solution slash
stop crossword_left 0
stop exit_page Escape
sleep 1

# Each key's share: from the read that brings it (reads less than 50 ms apart bring one key; the first, the
# terminal's answers, belongs to the title page; in the cells, which ask nothing, the title page's time is from
# the first read or write traced) to the next key, the bytes written to standard output and the time from the end
# of that read to the end of the last write.
asked=1
[ "${TQ_TERMINAL_DISPLAY:-}" = cells ] && asked=0
awk -v list="${names[*]}" -v asked="$asked" '
  BEGIN { split(list, names, " "); key = 0; bytes = 0; start = -1; last_end = 0; last_read = -1 }
  function finish() { printf "%-22s %9d bytes %8.2f ms\n", names[key + 1], bytes, (last_end - start) * 1000 }
  {
    time = $1; rest = $0; sub(/^[^ ]+ /, "", rest)
    match(rest, /<[0-9.]+>$/); took = substr(rest, RSTART + 1, RLENGTH - 2)
    match(rest, /= -?[0-9]+/); result = substr(rest, RSTART + 2, RLENGTH - 2) + 0
    if (start < 0) start = time
    if (rest ~ /^read\(0,/ && result > 0) {
      if (last_read < 0 && !asked) { finish(); key++; bytes = 0; start = time + took; last_end = start }
      else if (last_read < 0) { start = time + took; last_end = start }
      else if (time - last_read > 0.05) { finish(); key++; bytes = 0; start = time + took; last_end = start }
      last_read = time
    } else if (rest ~ /^write\(1,/ && result > 0) {
      bytes += result; last_end = time + took; total += result
    }
  }
  END { finish(); printf "walk in all: %d bytes\n", total }
' "$work/trace"
echo "exit status: $(cat "$work/status" 2>/dev/null || echo none)"
