#!/bin/bash
# Figures of the window host on a virtual X server: time from start to the
# first frame shown, CPU used while the magazine waits (title page, navigation
# loop, crossnumber puzzle loop), and peak memory.
#
# usage: scripts/bench-window.sh [BUILD_DIR]   (default: build/dev)
# Needs Xvfb and xdotool. The window is drawn with SDL's software renderer unless SDL_RENDER_DRIVER
# says otherwise.
set -euo pipefail

build_dir=${1:-$(dirname "$0")/../build/dev}
program=$build_dir/src/host/window/torval-quine
[ -x "$program" ] || { echo "bench-window: $program is not built" >&2; exit 2; }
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
ticks=$(getconf CLK_TCK)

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

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# CPU per cent of one core used by the magazine over SECONDS.
cpu_percent() {
  local before after
  before=$(cpu_ticks "$magazine_pid")
  sleep "$1"
  after=$(cpu_ticks "$magazine_pid")
  awk -v d=$((after - before)) -v t="$ticks" -v s="$1" 'BEGIN { printf "%.2f", 100 * d / (t * s) }'
}

echo "Start to first frame (5 runs, ms):"
for run in 1 2 3 4 5; do
  started=$(date +%s.%N)
  start_magazine
  shown=$(first_frame_time)
  awk -v a="$started" -v b="$shown" 'BEGIN { printf "  %.1f\n", (b - a) * 1000 }'
  stop_magazine
done

measure=10
start_magazine
first_frame_time >/dev/null
window=$(window_of "$magazine_pid")
xdotool windowfocus --sync "$window"
sleep 1
echo "CPU while waiting on the title page (read wait, ${measure} s): $(cpu_percent $measure) %"
xdotool key --delay 100 x x a
sleep 1
echo "CPU while waiting in the navigation loop (${measure} s): $(cpu_percent $measure) %"
xdotool key plus
sleep 1
echo "CPU while waiting in the crossnumber puzzle loop (${measure} s): $(cpu_percent $measure) %"
echo "Peak memory (VmHWM): $(awk '/VmHWM/ {print $2, $3}' "/proc/$magazine_pid/status")"
stop_magazine
