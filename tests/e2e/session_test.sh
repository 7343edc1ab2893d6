#!/usr/bin/env bash
# The program in a desktop session: ended by the session's signals, started
# at logon before the panel, on a real X server with trayer as the panel.
#   session_test.sh <scenario> <horavane>
# Scenarios: logout, late-panel, no-panel.
scenario=$1
horavane=$2
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool xwininfo sqlite3 trayer /usr/bin/python3

host_field="117 169"
radio_asked="336 190"
entry=$XDG_CONFIG_HOME/autostart/Horavane.desktop
click_at() { xdotool mousemove --window "$main" $1 click 1; }
start_program() {
  "$horavane" "$@" >> "$work/horavane.log" 2>&1 &
  app=$!
  pids+=($app)
}
no_entry() { [ ! -e "$entry" ]; }

logout() {
  start_display
  start_tray
  # A logon start in the daily mode.
  start_program -HITHERE
  wait_until 20 "the tray icon" tray_icon_shown
  wait_stored Daily true
  [ -f "$entry" ] || fail "no logon entry"
  # The user opens the window and chooses "Only when asked"; the session
  # ends before anything else saves.
  timeout 10 "$horavane" >> "$work/horavane.log" 2>&1 || fail "the second start failed"
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  click_at "$radio_asked"
  wait_until 10 "the logon entry removed" no_entry
  kill -TERM "$app"
  wait_exit "$app" 2
  [ "$code" = 0 ] || fail "SIGTERM ended it with $code"
  no_entry || fail "the logon entry came back"
  [ "$(stored Daily)" = false ] || fail "Daily $(stored Daily)"
  echo "logout: ended with 0, the mode chosen kept"

  # The next start is in "Only when asked"; a host typed and then the end
  # of the session, by each of its signals: the host is stored.
  for signal in TERM HUP INT; do
    start_program
    main=$(main_window)
    [ -n "$main" ] || fail "no window"
    tray_icon_shown && fail "an icon in the \"Only when asked\" mode"
    no_entry || fail "a logon entry in the \"Only when asked\" mode"
    click_at "$host_field"
    xdotool key ctrl+a type --delay 20 "$signal.example"
    kill -"$signal" "$app"
    wait_exit "$app" 2
    [ "$code" = 0 ] || fail "SIG$signal ended it with $code"
    [ "$(stored Host)" = "$signal.example" ] || fail "SIG$signal: Host $(stored Host)"
    echo "SIG$signal: ended with 0, the typed host stored"
  done
}

late_panel() {
  start_display
  HORAVANE_TEST_TRAY_WAIT_MS=6000 start_program -HITHERE
  started=$SECONDS
  sleep 2 # the panel starts after the program
  start_tray
  wait_until 20 "the tray icon" tray_icon_shown
  # Past the wait's end the window is still hidden.
  past_the_wait() { [ $((SECONDS - started)) -ge 7 ]; }
  wait_until 20 "the wait's end" past_the_wait
  [ -z "$(visible_window '^Horavane$')" ] || fail "the window showed"
  # Shown from the tray's menu: no word of a missing notification area.
  timeout 10 "$horavane" >> "$work/horavane.log" 2>&1 || fail "the second start failed"
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  status_bar_blank "$main" || fail "the status bar says something"
  echo "late panel: icon shown, window hidden, nothing said"
}

no_panel() {
  start_display
  HORAVANE_TEST_TRAY_WAIT_MS=2000 start_program -HITHERE
  main=$(main_window)
  [ -n "$main" ] || fail "no window after the wait"
  wait_until 10 "the status text" status_bar_text_shown "$main"
  start_tray
  wait_until 20 "the tray icon" tray_icon_shown
  wait_until 10 "the status text cleared" status_bar_blank "$main"
  [ -n "$(visible_window '^Horavane$')" ] || fail "the window went"
  echo "no panel: the window shown with the text; a panel later took the text back"
}

case $scenario in
  logout) logout ;;
  late-panel) late_panel ;;
  no-panel) no_panel ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
