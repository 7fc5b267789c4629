#!/usr/bin/env bash
# Sets up what the magazine's programs need, builds only them (optimised: the run preset, no tests or
# benchmarks), and starts the magazine where it can be read: in its window where there is a display, in this
# terminal where standard input and output are a terminal (over SSH too), or standard input and error or the
# process's own terminal (/dev/tty) where standard output is a pipe, and only where there is no terminal a short
# walk through it in the headless runner, with a line saying so.
#
# The programs are built in TQ_RUN_BUILD_DIR (build/run by default; scripts/lib/build-dirs.sh). TQ_PROGRAMS=DIR
# takes the programs already built in DIR (a build folder of any preset) and sets up and builds nothing.
#
# usage: scripts/run.sh             sets up, builds and starts the magazine
#        scripts/run.sh --help      this text
# The programs take options of their own once built: build/run/src/host/window/torval-quine --help.
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"
source "$(dirname "$0")/lib/build.sh"
case "${1:-}" in
  "") ;;
  -h|--help|help) tq_usage; exit 0 ;;
  *) tq_usage >&2; exit 2 ;;
esac
if [ -n "${TQ_PROGRAMS:-}" ]; then
  programs=$(tq_absolute "$TQ_PROGRAMS")
else
  programs=$(tq_build_dir run)
  scripts/setup.sh run
  cmake --preset run -B "$programs" >/dev/null
  tq_build "$programs"
fi
window=$programs/src/host/window/torval-quine
# The window program shows the magazine in the terminal by itself when it has no display but a terminal.
if [ -x "$window" ] && { [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || { [ -t 0 ] && [ -t 1 ]; }; }; then
  exec "$window"
fi
# The reader types at a terminal whose standard output goes elsewhere (scripts/run.sh | tee log): the magazine,
# and its exit page, go to that terminal, through standard error or else the process's own terminal.
if [ -x "$window" ] && [ -t 0 ] && [ -t 2 ]; then
  exec "$window" --terminal >&2
fi
if [ -x "$window" ] && [ -t 0 ] && { true >/dev/tty; } 2>/dev/null; then
  exec "$window" --terminal >/dev/tty
fi
if [ -x "$window" ]; then
  why="no display for a window and no terminal here"
else
  why="the window program was not built"
fi
echo "run.sh: $why, so the headless runner walks through the magazine and prints its exit page. To read" \
     "it, run scripts/run.sh on a desktop or in a terminal (over SSH too), or serve the web page with" \
     "scripts/web.sh serve." >&2
exec "$programs/src/host/torval-quine-headless" --keys 'x x a + q + 0 {Esc}'
