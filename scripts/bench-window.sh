#!/bin/bash
# Figures of the window host on a virtual X server: time from start to the
# first frame shown, the CPU used while the magazine waits at each of its
# waits, the CPU per shown frame and the key-to-screen latency (arrow keys on
# the crossnumber board and a page change), and peak memory, also after a huge
# resize request.
#
# usage: scripts/bench-window.sh [PROGRAM]   (default: the torval-quine of the build in TQ_DEV_BUILD_DIR,
#                                            build/dev by default; scripts/lib/build-dirs.sh)
#   PROGRAM measures another build of the window program (an older one, say) with the same tools.
# Needs Xvfb and xdotool, and the build's bench/key_to_screen (built where XTEST and DAMAGE are installed). The
# window is drawn with SDL's software renderer unless SDL_RENDER_DRIVER says otherwise.
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"

build_dir=$(tq_build_dir dev)
program=$(tq_absolute "${1:-$build_dir/src/host/window/torval-quine}")
latency_tool=$build_dir/bench/key_to_screen
[ -x "$program" ] || { echo "bench-window: $program is not built" >&2; exit 2; }
[ -x "$latency_tool" ] || { echo "bench-window: $latency_tool is not built" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "bench-window: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=
magazine_pid=
cleanup() {
  [ -n "$magazine_pid" ] && kill "$magazine_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1600x1200x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")
# SDL_RENDER_DRIVER picks the renderer (default here: software; "" lets SDL choose, e.g. OpenGL).
export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER-software}

start_magazine() {
  TQ_REPORT_FIRST_FRAME=1 "$program" >"$work/out" 2>"$work/err" &
  magazine_pid=$!
}

stop_magazine() {
  kill -TERM "$magazine_pid" 2>/dev/null || true
  wait "$magazine_pid" 2>/dev/null || true
  magazine_pid=
}

first_frame_time() {
  for _ in $(seq 400); do
    if grep -q "first frame shown at" "$work/err"; then
      sed -n 's/.*first frame shown at \([0-9.]*\).*/\1/p' "$work/err"
      return
    fi
    sleep 0.01
  done
  echo "bench-window: no first frame reported" >&2
  exit 1
}

window_of() {
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.05
  done
  echo "bench-window: no window" >&2
  exit 1
}

# CPU time of the process in nanoseconds (the scheduler's own count, finer than clock ticks).
cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }

# Per cent of one core used by the magazine over SECONDS.
cpu_percent() {
  local before after
  before=$(cpu_ns "$magazine_pid")
  sleep "$1"
  after=$(cpu_ns "$magazine_pid")
  awk -v d=$((after - before)) -v s="$1" 'BEGIN { printf "%.3f", 100 * d / (s * 1e9) }'
}

echo "Program: $program"
echo "Start to first frame (5 runs, ms):"
for run in 1 2 3 4 5; do
  started=$(date +%s.%N)
  start_magazine
  shown=$(first_frame_time)
  awk -v a="$started" -v b="$shown" 'BEGIN { printf "  %.1f\n", (b - a) * 1000 }'
  stop_magazine
done

measure=${MEASURE_SECONDS:-10}
start_magazine
first_frame_time >/dev/null
window=$(window_of "$magazine_pid")
xdotool windowfocus --sync "$window"
sleep 1
echo "CPU while waiting (${measure} s each, per cent of one core):"
# Each wait, reached by the keys typed since the last one.
while IFS='|' read -r name keys; do
  [ -n "$keys" ] && xdotool key --delay 100 $keys
  sleep 1
  echo "  $name: $(cpu_percent "$measure") %"
done <<'WAITS'
title page (read)|
masthead (read)|x
index page (read)|x
editorial, navigation loop (poll)|a
crossnumber puzzle loop (poll)|plus
crossnumber solution|slash
crossword puzzle loop (poll)|space q plus
crossword solution|slash
exit page, kept by the window|0 Escape
WAITS
echo "Peak memory so far (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$magazine_pid/status")"
stop_magazine

# Frames, each with its key-to-screen latency: arrow keys on the crossnumber board, each moving the cursor (a few
# rows of the screen new), then "/" and "a" in turn in the navigation loop, the index page and the editorial
# replacing the whole content area (369 of 480 rows new). A program that reports the CPU of each frame it shows
# (TQ_REPORT_FRAMES=1) gives that too.
presses=${PRESSES:-300}
frames() {
  local name=$1 keys=$2 first=$3 second=$4
  TQ_REPORT_FRAMES=1 start_magazine
  first_frame_time >/dev/null
  window=$(window_of "$magazine_pid")
  xdotool windowfocus --sync "$window"
  xdotool key --delay 100 $keys
  sleep 1
  : >"$work/err"
  echo "$name:"
  local before after
  before=$(cpu_ns "$magazine_pid")
  echo "  $("$latency_tool" "$window" "$first" "$second" "$presses")"
  after=$(cpu_ns "$magazine_pid")
  awk -v d=$((after - before)) -v n="$presses" 'BEGIN { printf "  CPU per key, its drawing and its frame: %.3f ms\n", d / n / 1e6 }'
  echo "  peak memory (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$magazine_pid/status")"
  stop_magazine
  if grep -q "frame shown in" "$work/err"; then
    sed -n 's/.*frame shown in \([0-9.]*\) ms.*/\1/p' "$work/err" | sort -n |
      awk '{ v[NR] = $1 } END { printf "  CPU per shown frame, as the host counts it: median %.3f ms, 90th percentile %.3f ms\n", v[int(NR / 2) + 1], v[int(NR * 0.9) + 1] }'
  fi
}
frames "Arrow keys on the crossnumber board" "x x b" Right Left
frames "The index page and the editorial in turn" "x x a" slash a

# Memory when the window is sent a size far beyond the display's.
start_magazine
first_frame_time >/dev/null
window=$(window_of "$magazine_pid")
sleep 1
echo "Peak memory before a 20000 x 20000 resize request (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$magazine_pid/status")"
xdotool windowsize "$window" 20000 20000
sleep 2
echo "Peak memory after it (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$magazine_pid/status"); window now $(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
stop_magazine
