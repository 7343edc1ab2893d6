#!/usr/bin/env bash
# One copy per user: a second start hands its request to the running copy
# and ends; a copy killed outright does not block the next start.
#   one_copy_test.sh <horavane>
horavane=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool trayer

start_display
start_tray

"$horavane" -HITHERE > "$work/first.log" 2>&1 &
first=$!
pids+=($first)
sleep 2
kill -0 "$first" 2>/dev/null || { cat "$work/first.log"; echo "the first copy ended"; exit 1; }
[ -z "$(visible_window '^Horavane$')" ] || { echo "a logon start showed its window"; exit 1; }

# A plain second start: the running copy shows its window; the second ends 0.
set +e
timeout 10 "$horavane" > "$work/second.log" 2>&1
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$work/second.log"; echo "the second start exited $code"; exit 1; }
window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Horavane$' | head -n 1)
[ -n "$window" ] || { echo "the running copy did not show its window"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "the first copy ended"; exit 1; }
echo "a second start showed the running copy's window and ended"

# A second logon start does nothing at all.
timeout 10 "$horavane" -HITHERE > "$work/third.log" 2>&1 || { echo "third start failed"; exit 1; }
echo "a second logon start ended at once"

# Killed outright: the next start runs as the first copy.
kill -9 "$first"
wait "$first" 2>/dev/null || true
"$horavane" > "$work/next.log" 2>&1 &
next=$!
pids+=($next)
window=$(main_window)
[ -n "$window" ] || { cat "$work/next.log"; echo "no window after a crashed copy"; exit 1; }
sleep 1
kill -0 "$next" 2>/dev/null || { cat "$work/next.log"; echo "the next start ended"; exit 1; }
echo "after a crash the next start runs"
