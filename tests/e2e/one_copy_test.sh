#!/usr/bin/env bash
# One copy per user: a second start hands its request to the running copy
# and ends; no peer can stop or kill the running copy; a running copy that
# does not answer is reported, not waited for; a copy killed outright does
# not block the next start; a runtime folder that cannot be written still
# starts the program.
#   one_copy_test.sh <horavane>
horavane=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool trayer xwininfo /usr/bin/python3

socket=$XDG_RUNTIME_DIR/horavane.socket
alive() { kill -0 "$1" 2>/dev/null; }

start_display
start_tray

"$horavane" -HITHERE > "$work/first.log" 2>&1 &
first=$!
pids+=($first)
wait_for 20 tray_icon_shown || { cat "$work/first.log"; echo "the first copy put no icon in the tray"; exit 1; }
settled
[ -z "$(visible_window '^Horavane$')" ] || { echo "a logon start showed its window"; exit 1; }

# A peer that hands over its request and goes before the answer: the
# running copy's answer finds nobody, and the copy lives on.
/usr/bin/python3 - "$socket" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
s.sendall(b"hidden\n")
s.close()
PY
settled
alive "$first" || { cat "$work/first.log"; echo "a peer that left early ended the running copy"; exit 1; }
echo "a peer that left before the answer: the running copy lives"

# A peer that sends a byte every half second and never ends its line: a
# plain second start meanwhile is still answered.
/usr/bin/python3 - "$socket" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
try:
    for _ in range(20):
        s.send(b"s")
        time.sleep(0.5)
except OSError:
    pass  # the running copy dropped it
PY
slow=$!
pids+=($slow)

# A plain second start: the running copy shows its window; the second ends 0.
set +e
timeout 20 "$horavane" > "$work/second.log" 2>&1
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$work/second.log"; echo "the second start exited $code"; exit 1; }
window=$(main_window)
[ -n "$window" ] || { echo "the running copy did not show its window"; exit 1; }
alive "$first" || { echo "the first copy ended"; exit 1; }
echo "beside a slow peer, a second start showed the running copy's window and ended"

# A second logon start does nothing at all.
timeout 20 "$horavane" -HITHERE > "$work/third.log" 2>&1 || { echo "third start failed"; exit 1; }
echo "a second logon start ended at once"

# The running copy stopped: a later start gives up by itself, says why on
# standard error and in a box, and ends with status 1.
kill -STOP "$first"
"$horavane" > "$work/later.log" 2>&1 &
later=$!
pids+=($later)
said() { grep -q "Horavane is already running but does not answer" "$work/later.log"; }
wait_for 30 said || { kill -CONT "$first"; cat "$work/later.log"; echo "the later start did not say the copy does not answer"; exit 1; }
later_box() { [ "$(windows_of "$later")" -gt 0 ]; }
wait_for 20 later_box || { kill -CONT "$first"; echo "no box from the later start"; exit 1; }
box=$(xdotool search --onlyvisible --pid "$later" | head -n 1)
[ "$(xdotool getwindowname "$box")" = Horavane ] || { kill -CONT "$first"; echo "the box is titled $(xdotool getwindowname "$box")"; exit 1; }
pointer_over "$box" || { kill -CONT "$first"; echo "the pointer did not reach the box"; exit 1; }
xdotool key Return
wait_exit "$later" 20
[ "$code" -eq 1 ] || { kill -CONT "$first"; echo "the later start ended with $code, not 1"; exit 1; }
kill -CONT "$first"
settled
alive "$first" || { cat "$work/first.log"; echo "the running copy did not survive being stopped"; exit 1; }
echo "a stopped copy: the later start said so and ended 1; the copy runs on after SIGCONT"

# Killed outright: the next start runs as the first copy, and answers the
# one after it.
kill -9 "$first"
wait "$first" 2>/dev/null || true
kill "$slow" 2>/dev/null || true
"$horavane" > "$work/next.log" 2>&1 &
next=$!
pids+=($next)
window=$(main_window)
[ -n "$window" ] || { cat "$work/next.log"; echo "no window after a crashed copy"; exit 1; }
settled
alive "$next" || { cat "$work/next.log"; echo "the next start ended"; exit 1; }
kill -9 "$next"
wait "$next" 2>/dev/null || true
echo "after a crash the next start runs"

# A runtime folder that cannot be written (a read-only mount, so only in the
# test sandbox): the program starts as the only copy and says so in one line.
read -r _ _ ids < /proc/self/uid_map
if [ "$ids" = 4294967295 ]; then
  echo "SKIP: the read-only runtime folder is tried only inside the test sandbox"
  exit 0
fi
cat > "$work/readonly.sh" <<'SH'
set -euo pipefail
horavane=$1 work=$2
mount --bind "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR"
mount -o remount,bind,ro "$XDG_RUNTIME_DIR"
"$horavane" > "$work/readonly.log" 2>&1 < /dev/null &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
status=0
if [ -z "$window" ] || ! kill -0 "$app" 2>/dev/null; then
  echo "a read-only runtime folder: no window"; status=1
fi
kill -9 "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
lines=$(grep -c "^horavane: session: cannot use the runtime folder $XDG_RUNTIME_DIR (Read-only file system)" "$work/readonly.log" || true)
[ "$lines" = 1 ] || { echo "not said in one line:"; cat "$work/readonly.log"; status=1; }
exit "$status"
SH
unshare --mount bash "$work/readonly.sh" "$horavane" "$work"
echo "a read-only runtime folder: the program started and said so"
