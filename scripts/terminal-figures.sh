#!/usr/bin/env bash
# Figures of the terminal host, measured in tmux: the bytes written to the terminal at each stop of a walk
# through every section, and the processor time the program takes while it waits for a key (the title page)
# and while the navigation loop and the crossword poll with nothing happening (IDLE_SECONDS of 0 leaves these
# out). TQ_TERM picks the terminal description (tmux-256color when unset), TQ_SIZE the pane (80x30 when unset).
# Usage: scripts/terminal-figures.sh [IDLE_SECONDS]   (20 s by default; the build in TQ_DEV_BUILD_DIR, build/dev
#                                                     by default: scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"

build=$(tq_build_dir dev)
idle=${1:-20}
program=$(realpath "$build/src/host/window/torval-quine")
work=$(mktemp -d)
sock="$work/tmux.sock"
tmux_() { LC_ALL=C.UTF-8 tmux -u -S "$sock" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The pane waits for the go file, so that the pipe records from the program's first byte.
cat > "$work/run.sh" <<SCRIPT
while [ ! -e "$work/go" ]; do sleep 0.05; done
TERM=\${TQ_TERM:-tmux-256color} LC_ALL=C.UTF-8 "$program" --terminal
echo \$? > "$work/status"
exec sleep 600
SCRIPT

size=${TQ_SIZE:-80x30}
tmux_ new-session -d -s tq -x "${size%x*}" -y "${size#*x}" "sh $work/run.sh"
tmux_ set-option -g status off
tmux_ pipe-pane -O -t tq "cat > $work/bytes"
touch "$work/go"

pid=""
for _ in $(seq 100); do
  shell=$(tmux_ display-message -p -t tq '#{pane_pid}')
  pid=$(ps -o pid= --ppid "$shell" | grep -v "^ *$" | head -1 | tr -d ' ' || true)
  [ -n "$pid" ] && [ "$(ps -o comm= -p "$pid")" = "torval-quine" ] && break
  sleep 0.1
done

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }  # user and system time, in clock ticks
ticks_per_second=$(getconf CLK_TCK)
idle_percent() {  # processor time over IDLE_SECONDS as a percentage of one core
  local before after
  [ "$idle" -gt 0 ] || { echo "not measured"; return; }
  before=$(cpu_ticks)
  sleep "$idle"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$idle" \
    'BEGIN { printf "%d ticks of 1/%d s in %d s: %.3f %% of a core (below %.3f %%)", t, hz, s, 100 * t / hz / s, 100 * (t + 1) / hz / s }'
}

syscalls() {  # system calls the program makes in 5 s, counted by strace when it is there
  [ "$idle" -gt 0 ] || { echo "no system calls counted"; return; }
  command -v strace >/dev/null || { echo "no strace"; return; }
  timeout -s INT 5 strace -qq -f -p "$pid" -o "$work/strace.log" 2>/dev/null || true
  echo "$(grep -vc -e '^$' -e 'resumed>' -e '+++' "$work/strace.log" || true) system calls in 5 s"
}

bytes() { stat -c %s "$work/bytes" 2>/dev/null || echo 0; }
last=0
stop() {  # name, then tmux send-keys arguments
  local name=$1
  shift
  [ $# -gt 0 ] && tmux_ send-keys -t tq "$@"
  sleep 1
  local now
  now=$(bytes)
  printf "%-22s %8d bytes\n" "$name" $((now - last))
  last=$now
}

stop title
echo "idle in the title page's wait: $(idle_percent); $(syscalls)"
stop masthead x
stop index x
stop editorial a
echo "idle in the navigation loop's polling: $(idle_percent); $(syscalls)"
stop crossnumber -l +
stop crossnumber_step Right
stop crossnumber_typed 5
stop crossnumber_solution /
stop crossnumber_left Space q
stop crossword -l +
echo "idle in the crossword's polling: $(idle_percent); $(syscalls)"
stop crossword_moved Down
stop crossword_typed k
stop crossword_solution /
stop crossword_left 0
stop "exit (printed page)" Escape
echo "walk total: $(bytes) bytes; exit status $(cat "$work/status" 2>/dev/null || echo none)"
