#!/usr/bin/env bash
# Figures of the terminal host's start, measured in xterm as it comes (its own emulation and TERM, no sixel) on a
# virtual X server: the time from the program's start to its questions to the terminal, to the first byte of
# the first frame and to the frame's last byte (the last write before 300 ms of quiet), with the terminal's
# answers passed on at once ("prompt"), held back 2 s as a slow link would ("late"), or never passed on
# ("none"). A small relay in python3 stands between xterm and the program, in a pseudo-terminal of its own,
# and takes the times.
# Usage: scripts/terminal-start-figures.sh [ROUNDS]   (3 by default; the build in TQ_DEV_BUILD_DIR, build/dev by
#                                                    default: scripts/lib/build-dirs.sh)
set -euo pipefail
source "$(dirname "$0")/lib/build-dirs.sh"

build=$(tq_build_dir dev)
rounds=${1:-3}
program=$(realpath "$build/src/host/window/torval-quine")
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/relay.py" <<'RELAY'
import fcntl, os, pty, select, signal, sys, termios, time, tty
mode, out_file, program = sys.argv[1], sys.argv[2], sys.argv[3:]
size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
start = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, size)
    os.execv(program[0], program)
saved = termios.tcgetattr(0)
tty.setraw(0)
held = []  # (when to pass on, bytes) of the terminal's input
asked = first = last = None
output = b""
try:
    while True:
        now = time.monotonic() - start
        if now > 4 and pid:
            os.kill(pid, signal.SIGTERM)
            pid = 0
        timeout = 0.05
        ready, _, _ = select.select([0, fd], [], [], timeout)
        now = time.monotonic() - start
        if fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                break
            if not data:
                break
            os.write(1, data)
            if asked is None:
                output += data
                if b"\x1b[c" in output:
                    asked = now
            elif first is None:
                first = last = now
            elif now - last < 0.3:
                last = now
        if 0 in ready:
            data = os.read(0, 65536)
            if mode == "prompt" or now > 3:
                os.write(fd, data)
            elif mode == "late":
                held.append((now + 2, data))
        while held and held[0][0] <= now:
            os.write(fd, held.pop(0)[1])
finally:
    termios.tcsetattr(0, termios.TCSANOW, saved)
ms = lambda t: "-" if t is None else "%.0f" % (t * 1000)
with open(out_file, "a") as f:
    f.write("%s %s %s %s\n" % (mode, ms(asked), ms(first), ms(last)))
RELAY

Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"

for _ in $(seq "$rounds"); do
  for mode in prompt late none; do
    LC_ALL=C.UTF-8 timeout 20 xterm -geometry 100x40+0+0 -e python3 "$work/relay.py" "$mode" "$work/times" \
      "$program" --terminal 2>/dev/null || true
  done
done
echo "answers  questions  first byte  frame done   (ms from the start, xterm $(xterm -version | tr -dc '0-9'))"
for mode in prompt late none; do
  grep "^$mode " "$work/times" | awk '{ printf "%-8s %9s %11s %11s\n", $1, $2, $3, $4 }'
done
