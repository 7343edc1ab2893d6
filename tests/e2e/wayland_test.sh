#!/usr/bin/env bash
# The program on a real Wayland compositor, headless: weston 10 (its desktop
# shell, a 32 px panel) or sway 1.7 (a bar), on a 1024 x 600 output, with a
# session bus of the test's own. Main paths: the start and its window on the
# output below the panel; a logon start hidden in the tray of a
# StatusNotifierWatcher that comes late (and again after it went); a later
# start that shows the running copy; the end by SIGTERM with exit 0; on
# weston the clock set against a loopback server by the daily setting (the
# compositor gives the test no input to click "Set The Time" with); on sway,
# which takes a virtual keyboard, a host typed and then the compositor
# killed before the session's SIGTERM: the host is stored. No Qt warning on
# standard error.
#   wayland_test.sh <weston|sway> <horavane> <loopback_daytime_server> <status_notifier_watcher>
compositor=$1
horavane=$2
server=$3
watcher_program=$4
source "$(dirname "$0")/lib.sh"
require sqlite3 dbus-daemon /usr/bin/python3

app_id=example.horavane.Horavane
start_program() {
  "$horavane" "$@" >> "$work/horavane.log" 2>&1 &
  app=$!
  pids+=($app)
}

# The program's window: "x y width height" on the output, decorations
# included; nothing while it has none.
window_rect() {
  case $compositor in
    weston)
      weston_scene | /usr/bin/python3 -c '
import re, sys
view = None
for line in sys.stdin:
    m = re.match(r"\s*View \d+ \(role xdg_toplevel, PID (\d+)", line)
    if m:
        view = m.group(1) == sys.argv[1]
        continue
    m = re.match(r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", line)
    if view and m:
        x0, y0, x1, y1 = map(int, m.groups())
        print(x0, y0, x1 - x0, y1 - y0)
        break
' "$app"
      ;;
    sway) sway_window "$app_id" | cut -d' ' -f1-4 ;;
  esac
}
window_up() { [ -n "$(window_rect)" ]; }
no_window() { [ -z "$(window_rect)" ]; }

start_watcher() {
  "$watcher_program" > "$work/watcher.log" 2>&1 &
  watcher=$!
  pids+=($watcher)
  wait_for 20 grep -qs '^watching$' "$work/watcher.log" || fail "the watcher did not start"
}
registered() { [ "$(grep -c '^registered ' "$work/watcher.log" 2>/dev/null)" -ge 1 ]; }

start_$compositor
start_session_bus
echo "$compositor is up: WAYLAND_DISPLAY=$WAYLAND_DISPLAY"

# 1. A plain start: the window comes, whole on the output, below the panel.
start_program
wait_until 30 "the window on $compositor" window_up
read -r x y w h <<< "$(window_rect)"
echo "window at $x,$y, $w x $h"
[ "$y" -ge 32 ] || [ "$compositor" = sway ] || fail "the window's top ($y) is under the panel"
[ $((x + w)) -le 1024 ] && [ $((y + h)) -le 600 ] && [ "$x" -ge 0 ] ||
  fail "the window ($x,$y $w x $h) is not whole on the 1024 x 600 output"
if [ "$compositor" = sway ]; then
  read -r _ _ _ _ focused <<< "$(sway_window "$app_id")"
  [ "$focused" = 1 ] || fail "the new window has not the focus: $(sway_tree)"
  echo "app id $app_id, focused"
fi
kill -TERM "$app"
wait_exit "$app" 10
[ "$code" = 0 ] || fail "SIGTERM ended it with $code"
echo "SIGTERM: ended with 0"


# 2. A logon start before the panel's watcher: hidden, no window; the
# watcher comes and the icon registers with it; it goes and comes again and
# the icon registers again; a later start shows the window.
HORAVANE_TEST_TRAY_WAIT_MS=60000 start_program -HITHERE
wait_for 20 grep -q 'notification area' "$work/horavane.log" || true
no_window || fail "a logon start showed its window"
start_watcher
wait_until 5 "the icon registered with a watcher that came late" registered
echo "late watcher: $(grep '^registered ' "$work/watcher.log")"
kill "$watcher"
wait "$watcher" 2>/dev/null || true
start_watcher
wait_until 5 "the icon registered with the watcher that came again" registered
echo "watcher again: $(grep '^registered ' "$work/watcher.log")"
no_window || fail "the window showed while the area was there"
timeout 20 "$horavane" >> "$work/horavane.log" 2>&1 || fail "the later start failed"
wait_until 20 "the later start's window" window_up
echo "a later start showed the running copy's window"
kill -TERM "$app"
wait_exit "$app" 10
[ "$code" = 0 ] || fail "SIGTERM ended it with $code"

# 3. weston: a logon start in the daily mode, with a network of its own for
# the scheduler and its first tick shortened, sets the clock from the
# loopback server.
if [ "$compositor" = weston ]; then
  # 2000-07-17 02:09:33 UTC is 2000-07-16 21:09:33 Eastern standard time.
  start_server port 00-07-17 02:09:33
  sqlite3 "$db" <<SQL || fail "the settings could not be written"
INSERT OR REPLACE INTO reg_values VALUES
  ('HORAVANE.INI\All', 'Host', 1, CAST('127.0.0.1' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'Port', 1, CAST('$port' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'TimeOut', 1, CAST('5' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'TimeZone', 1, CAST('1' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'Daily', 1, CAST('true' AS BLOB) || x'00');
DELETE FROM reg_values WHERE name = 'LastSet';
SQL
  ip link add v0 type veth peer name v1 && ip addr add 10.213.0.1/24 dev v0 &&
    ip link set v0 up && ip link set v1 up || fail "no test network"
  HORAVANE_TEST_FIRST_DAILY_TICK_MS=1000 start_program -HITHERE
  wait_stored LastSet "Time last set on 07/16/2000 at 9:09:32 PM" 60
  echo "daily mode on weston: $(stored LastSet)"
  kill -TERM "$app"
  wait_exit "$app" 10
  [ "$code" = 0 ] || fail "SIGTERM ended it with $code"
fi

# 4. sway (it takes a virtual keyboard; weston offers none): the compositor
# ends first, as at a logout, then the session's SIGTERM comes; the host
# typed two seconds before is stored all the same.
if [ "$compositor" = sway ]; then
  require wtype
  start_program
  wait_until 30 "the window on sway" window_up
  focused() { read -r _ _ _ _ f <<< "$(sway_window "$app_id")"; [ "$f" = 1 ]; }
  wait_until 10 "the window with the focus" focused
  # The keyboard starts in the Host field: its text taken away key by key
  # (a modifier sent with a new virtual keyboard's first keys may come
  # before its keymap), then the new host; again if the first keys were
  # lost. The settings are stored as they change, a second after the last
  # key.
  erase=()
  for _ in $(seq 40); do erase+=(-k BackSpace); done
  for _ in 1 2 3; do
    wtype -k End "${erase[@]}" typed.example || fail "wtype could not type on sway"
    sleep 2
    ! is_stored Host typed.example || break
  done
  is_stored Host typed.example || fail "the host typed is not stored: '$(stored Host)'"
  kill -KILL "$sway_pid"
  wait "$sway_pid" 2>/dev/null || true
  kill -TERM "$app" 2>/dev/null || true
  wait_exit "$app" 10
  wait_stored Host typed.example 5
  echo "sway ended first, then SIGTERM (status $code): the host typed 2 s before is stored"
fi

warnings=$(qt_warnings "$work/horavane.log")
[ -z "$warnings" ] || fail "Qt warned: $warnings"
echo "no Qt warning on standard error"
