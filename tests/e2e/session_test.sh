#!/usr/bin/env bash
# The program in a desktop session: ended by the session's signals, started
# at logon before the panel, on a real X server with trayer as the panel.
#   session_test.sh <scenario> <horavane>
# Scenarios: logout, late-panel, no-panel, early-signal, panel-gone,
# full-disk, damaged-file, display-gone, killed, earliest-signals.
scenario=$1
horavane=$2
# A full disk is a tmpfs of this test's own: in a mount namespace of its own,
# as root in the test sandbox.
if [ "$scenario" = full-disk ] && [ -z "${HORAVANE_TEST_OWN_MOUNTS:-}" ] && [ "$(id -u)" = 0 ]; then
  HORAVANE_TEST_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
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


# The program's image has replaced the shell's after the fork, and its code
# has begun: it has taken SIGTERM (bit 15 of the caught set). Until then the
# dynamic loader runs, where no program can catch a signal.
execed() { [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$(readlink -f "$horavane")" ]; }
catches_term() {
  local caught
  caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null)
  [ -n "$caught" ] && (( 0x$caught & 0x4000 ))
}
started_code() {
  for _ in $(seq 5000); do execed "$1" && catches_term "$1" && return 0; done
  fail "the program did not start"
}

# A logout while the program starts: SIGTERM at several moments of its
# start, a few starts each. It ends with 0 every time, and stored settings
# stay as they were. (Whether a first start's file exists afterwards
# depends on whether its window was up, which a loaded machine decides.)
early_signal() {
  start_display
  for delay in 0 0.010 0.030 0.060; do
    for round in 1 2 3; do
      start_program
      started_code "$app"
      sleep "$delay"
      kill -TERM "$app"
      wait_exit "$app" 10
      [ "$code" = 0 ] || fail "SIGTERM $delay s after exec (round $round) ended it with $code"
    done
  done
  # With settings stored, the same: they stay value for value.
  start_program
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  click_at "$host_field"
  xdotool key ctrl+a type --delay 20 "kept.example"
  kill -TERM "$app"
  wait_exit "$app" 10
  [ "$(stored Host)" = kept.example ] || fail "Host $(stored Host)"
  before=$(settings_dump)
  for delay in 0 0.010 0.030 0.060; do
    start_program
    started_code "$app"
    sleep "$delay"
    kill -TERM "$app"
    wait_exit "$app" 10
    [ "$code" = 0 ] || fail "SIGTERM $delay s after exec ended it with $code (settings stored)"
    [ "$(settings_dump)" = "$before" ] || fail "the settings changed (SIGTERM after $delay s)"
  done
  echo "early signal: status 0 at every moment, the settings unchanged"

  # A logon start with a damaged settings file: SIGTERM while its box is
  # open runs the shut-down sequence; the file stays as it was.
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$(dirname "$db")"
  head -c 4096 /dev/urandom > "$db"
  cp "$db" "$work/damaged.copy"
  start_program -HITHERE
  box_open() { grep -q '^horavane: .*is damaged' "$work/horavane.log" && [ "$(windows_of "$app")" -ge 1 ]; }
  wait_until 20 "the start-up box" box_open
  kill -TERM "$app"
  wait_exit "$app" 10
  [ "$code" = 0 ] || fail "SIGTERM with the start-up box open ended it with $code"
  cmp -s "$db" "$work/damaged.copy" || fail "the damaged file was changed"
  no_entry || fail "a logon entry was written after the shut-down"
  echo "early signal: the start-up box ended by SIGTERM, status 0, nothing written"
}

# The panel goes away while the window is hidden in it. A panel that comes
# back at once takes the icon again and the window stays hidden; one that
# stays away past the wait brings the window out, with the word that there
# is no notification area; a panel started later takes the icon back and
# the word goes.
panel_gone() {
  start_display
  start_tray
  tray=${pids[-1]}
  HORAVANE_TEST_TRAY_WAIT_MS=4000 start_program -HITHERE
  wait_until 20 "the tray icon" tray_icon_shown
  kill "$tray"
  start_tray
  tray=${pids[-1]}
  wait_until 20 "the icon in the restarted panel" tray_icon_shown
  restarted=$SECONDS
  past_the_wait() { [ $((SECONDS - restarted)) -ge 7 ]; }
  wait_until 20 "the wait's end" past_the_wait
  not_shown '^Horavane$' || fail "the window showed although the panel came back"

  kill "$tray"
  main=$(main_window)
  [ -n "$main" ] || fail "no window after the panel went"
  wait_until 10 "the status text" status_bar_text_shown "$main"
  start_tray
  wait_until 20 "the tray icon back" tray_icon_shown
  wait_until 10 "the status text cleared" status_bar_blank "$main"
  shown '^Horavane$' || fail "the window went"
  echo "panel gone: the window came out after the wait; the icon came back with a panel"
}

# Types into the host field, the previous text replaced.
type_host() {
  click_at "$host_field"
  xdotool key ctrl+a type --delay 20 "$1"
}
# A window on a display of its own, with a host typed into it.
window_with_host_typed() {
  start_display
  start_program
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  type_host "$1"
}
# The lines the program wrote after line $1 of its log, the signal's own
# line left out.
lines_after() { tail -n +"$(($1 + 1))" "$work/horavane.log" | grep -v '^horavane: session: ' || true; }
log_length() { wc -l < "$work/horavane.log"; }

# The session ends while the settings folder is full: no box waits, the
# program ends within 2 s through its shut-down (status 0), and the failed
# save is one line of the log.
full_disk() {
  [ -n "${HORAVANE_TEST_OWN_MOUNTS:-}" ] || skip "a small disk needs root in the test sandbox"
  require dd
  start_display
  mkdir -p "$(dirname "$db")"
  mount -t tmpfs -o size=512k tmpfs "$(dirname "$db")" || skip "no tmpfs here"
  trap 'umount -l "$(dirname "$db")" 2>/dev/null || true; cleanup' EXIT
  start_program
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  type_host first.example
  wait_stored Host first.example 10
  dd if=/dev/zero of="$(dirname "$db")/.filler" bs=4k 2>/dev/null || true
  before=$(log_length)
  type_host lost.example
  kill -TERM "$app"
  wait_exit "$app" 2
  [ "$code" = 0 ] || fail "SIGTERM on a full disk ended it with $code"
  said=$(lines_after "$before")
  [ "$(grep -c 'No space left on device' <<< "$said")" = 1 ] || fail "not one line: $said"
  [ "$(wc -l <<< "$said")" = 1 ] || fail "more than the one line: $said"
  echo "full disk: SIGTERM ended it with 0 within 2 s, one line: $said"
}

# The same with a damaged settings file, its start-up box left open.
damaged_file() {
  start_display
  mkdir -p "$(dirname "$db")"
  head -c 4096 /dev/urandom > "$db"
  cp "$db" "$work/damaged.copy"
  start_program
  box_open() { grep -q '^horavane: .*is damaged' "$work/horavane.log" && [ "$(windows_of "$app")" -ge 1 ]; }
  wait_until 20 "the start-up box" box_open
  before=$(log_length)
  kill -TERM "$app"
  wait_exit "$app" 2
  [ "$code" = 0 ] || fail "SIGTERM with a damaged file ended it with $code"
  said=$(lines_after "$before")
  [ "$(wc -l <<< "$said")" = 1 ] && grep -q 'is damaged' <<< "$said" || fail "not one line: $said"
  cmp -s "$db" "$work/damaged.copy" || fail "the damaged file was changed"
  echo "damaged file: SIGTERM ended it with 0 within 2 s, one line: $said"
}

# The display server ends first, then the session's signal: the host typed
# 2 s before is in the file. And typed just before the display ends: it is
# saved on the way out.
display_gone() {
  for pause in 2 0; do
    window_with_host_typed "gone$pause.example"
    xvfb=${pids[-2]}
    sleep "$pause"
    kill -TERM "$xvfb"
    wait_for 10 ended "$xvfb" || fail "Xvfb did not end"
    kill -TERM "$app" 2>/dev/null || true
    wait_exit "$app" 5
    [ "$(stored Host)" = "gone$pause.example" ] || fail "typed ${pause}s before: Host $(stored Host)"
    echo "display gone ${pause}s after typing: the host stored (status $code)"
  done
}

# Killed outright two seconds after typing: the host is stored.
killed() {
  window_with_host_typed killed.example
  sleep 2
  kill -KILL "$app"
  wait_exit "$app" 5
  [ "$(stored Host)" = killed.example ] || fail "Host $(stored Host)"
  echo "kill -9 two seconds after typing: the host stored"
}

# Signals 0, 5 and 10 ms after the start, before the program may have taken
# them: it ends (by the signal's default action, or through its start's
# shut-down) and every file stays byte for byte.
earliest_signals() {
  window_with_host_typed kept.example
  wait_stored Host kept.example 10
  kill -TERM "$app"
  wait_exit "$app" 10
  cp -a "$XDG_CONFIG_HOME" "$work/config.before"
  for signal in TERM HUP INT; do
    for delay in 0 0.005 0.010; do
      # As a session starts it: a script's background job would ignore
      # SIGINT from the start.
      env --default-signal=INT "$horavane" >> "$work/horavane.log" 2>&1 &
      app=$!
      pids+=($app)
      sleep "$delay"
      kill -"$signal" "$app"
      # A SIGINT that comes before exec meets the shell's child, which
      # ignores it as every background job does: the program never gets it
      # and starts. It is ended then, and must have changed nothing either.
      if [ "$signal" = INT ] && ! wait_for 10 ended "$app"; then
        kill -TERM "$app"
      fi
      wait_exit "$app" 10
      diff -r "$XDG_CONFIG_HOME" "$work/config.before" > /dev/null ||
        fail "SIG$signal after $delay s (status $code) changed a file"
    done
  done
  echo "earliest signals: every file byte for byte"
}

case $scenario in
  logout) logout ;;
  late-panel) late_panel ;;
  no-panel) no_panel ;;
  early-signal) early_signal ;;
  panel-gone) panel_gone ;;
  full-disk) full_disk ;;
  damaged-file) damaged_file ;;
  display-gone) display_gone ;;
  killed) killed ;;
  earliest-signals) earliest_signals ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
