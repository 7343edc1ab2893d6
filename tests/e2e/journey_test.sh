#!/usr/bin/env bash
# The built program as a user drives it, in a real X server, on the
# simulated clock, against daytime servers of the test's own on loopback.
#   journey_test.sh <scenario> <horavane> <loopback_daytime_server>
# Scenarios: first-start, daily-mode, only-when-asked, failures,
# shut-down-in-wait, far-step.
scenario=$1
horavane=$2
server=$3
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool sqlite3 trayer /usr/bin/python3

# Window positions of the controls (the design's, below the menu bar).
host_field="117 169"
radio_daily="336 166"
radio_asked="336 190"
hide_button="560 362"
set_button="432 362"
# A click. xdotool ends with a round trip to the X server, so the keys the
# next xdotool types reach the program after it; what a click changes
# outside the program is waited for where it is checked.
click_at() { xdotool mousemove --window "$main" $1 click 1; }

start_program() {
  "$horavane" "$@" >> "$work/horavane.log" 2>&1 &
  app=$!
  pids+=($app)
}

first_start() {
  start_display
  start_server port 00-07-17 02:09:33
  start_program
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  # Both buttons whole: the window is at least as tall as the design's
  # buttons plus the status bar below them.
  height=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\)/\1/p')
  [ "$height" -ge 380 ] || fail "window only $height pixels high"
  # The defaults, as the first run stores them at the end.
  # Type the server, choose Eastern with daylight saving, and press
  # "Set The Time", all with the keyboard from the host field on.
  click_at "$host_field"
  xdotool key --delay 50 ctrl+a type --delay 20 "127.0.0.1"
  xdotool key Tab ctrl+a type --delay 20 "$port"
  xdotool key --delay 80 Tab Tab Tab Down Down Tab space Tab Tab Return
  wait_stored LastSet "Time last set on 07/16/2000 at 10:09:32 PM"
  [ "$(stored TimeZone)" = 1 ] || fail "zone $(stored TimeZone)"
  [ "$(stored DST)" = true ] || fail "DST $(stored DST)"
  echo "first start: set from the keyboard, stored $(stored LastSet)"
}

daily_mode() {
  start_display
  start_tray
  start_server port 00-07-17 02:09:33
  mkdir -p "$(dirname "$db")"
  start_program
  main=$(main_window)
  click_at "$host_field"
  xdotool key ctrl+a type --delay 20 "127.0.0.1"
  xdotool key Tab ctrl+a type --delay 20 "$port"
  xdotool key --delay 80 Tab Tab Tab Down Down
  click_at "$radio_daily"
  entry=$XDG_CONFIG_HOME/autostart/Horavane.desktop
  wait_for 20 test -f "$entry" || fail "no autostart entry"
  [ "$(run_value)" = "\"$horavane\" -HITHERE" ] || fail "Run value $(run_value)"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [ "$exec_line" = "$horavane -HITHERE" ] || fail "Exec line $exec_line"
  # Hide: the program stays, in the tray.
  click_at "$hide_button"
  wait_for 20 not_shown '^Horavane$' || fail "still shown after Hide"
  kill -0 "$app" || fail "Hide ended the program"
  wait_stored Daily true
  # Back from the tray's menu, then File > Shut Down: saved, ended, exit 0.
  wait_for 20 tray_icon_shown || fail "no tray icon"
  before=$(windows_of "$app")
  menu_open() { [ "$(windows_of "$app")" -gt "$before" ]; }
  # A click that lands while the panel is still embedding the icon is lost:
  # clicked again until the menu opens.
  for _ in 1 2 3 4 5; do
    menu_open && break
    xdotool mousemove --window "$(tray_icon_window)" 10 10 click 3
    wait_for 4 menu_open && break
  done
  menu_open || fail "the tray menu did not open"
  xdotool key --delay 80 Down Down Return
  main=$(main_window)
  [ -n "$main" ] || fail "Properties did not show the window"
  xdotool windowfocus --sync "$main"
  xdotool key --delay 150 alt+f h
  wait_exit "$app" 20
  [ "$code" = 0 ] || fail "Shut Down ended with $code"
  echo "daily mode: logon entry written, hidden, shut down with exit 0"

  # The next logon, as the autostart entry says, with a network of its own
  # for the scheduler and its first tick shortened for the test.
  ip link add v0 type veth peer name v1 && ip addr add 10.213.0.1/24 dev v0 &&
    ip link set v0 up && ip link set v1 up || fail "no test network"
  read -r -a argv <<< "$exec_line"
  HORAVANE_TEST_FIRST_DAILY_TICK_MS=2000 "${argv[@]}" >> "$work/horavane.log" 2>&1 &
  app=$!
  pids+=($app)
  wait_for 20 tray_icon_shown || fail "the logon start put no icon in the tray"
  settled
  [ -z "$(visible_window '^Horavane$')" ] || fail "a logon start showed its window"
  sqlite3 "$db" "DELETE FROM reg_values WHERE name = 'LastSet'"
  # The daily setting asks 5 to 7 times, 4 s apart: this server's clock
  # stands still, so later replies contradict the first and are asked again.
  wait_stored LastSet "Time last set on 07/16/2000 at 9:09:32 PM" 60
  echo "logon start: hidden, the first daily tick set the clock"
  # What the daily mode decided, in the session log: one line for the look,
  # one for each of its queries, one for the setting.
  log_count() { grep -c -E "$1" "$work/horavane.log" || true; }
  looks=$(log_count '^horavane: daily: Not set today, online \(address 10\.213\.0\.1\): setting the clock now$')
  [ "$looks" = 1 ] || fail "$looks lines of the daily look"
  queries=$(log_count '^horavane: query: .* \(address 127\.0\.0\.1\): a reply of [0-9]+ bytes, round trip [0-9.]+ ms$')
  # 5 to 7: this server's clock stands still, so later replies contradict
  # the first ones and are asked again.
  [ "$queries" -ge 5 ] && [ "$queries" -le 7 ] || fail "$queries lines of queries"
  settings=$(log_count '^horavane: clock: The clock was set: it was ')
  [ "$settings" = 1 ] || fail "$settings lines of the setting"
  echo "logon start: the session log says what the daily look decided"
  # A second start without parameters shows the running copy's window.
  timeout 10 "$horavane" >> "$work/horavane.log" 2>&1 || fail "the second start failed"
  main=$(main_window)
  [ -n "$main" ] || fail "the second start did not show the running copy"
  kill -0 "$app" || fail "the running copy ended"
  echo "a second start showed the running copy's window"
}

only_when_asked() {
  start_display
  start_tray
  start_program
  main=$(main_window)
  click_at "$radio_daily"
  entry=$XDG_CONFIG_HOME/autostart/Horavane.desktop
  wait_for 20 test -f "$entry" || fail "no autostart entry"
  click_at "$radio_asked"
  wait_for 20 test ! -e "$entry" || fail "the autostart entry is still there"
  no_run_value() { [ -z "$(run_value)" ]; }
  wait_for 20 no_run_value || fail "the Run value is still there"
  click_at "$host_field"
  xdotool key ctrl+a type --delay 20 "typed.example"
  close_box "$main"
  wait_exit "$app" 20
  [ "$code" = 0 ] || fail "the close box ended with $code"
  [ "$(stored Host)" = typed.example ] || fail "Host $(stored Host)"
  [ "$(stored Daily)" = false ] || fail "Daily $(stored Daily)"
  echo "only when asked: no logon entry; the close box saved and ended"
}

failures() {
  start_display
  start_server silent 00-07-17 02:09:33 silent
  start_server unhealthy 00-07-17 02:09:33 reply 3
  start_program
  main=$(main_window)
  # Seconds till timeout 3, zone Eastern.
  click_at "$host_field"
  xdotool key --delay 80 Tab Tab ctrl+a type "3"
  xdotool key --delay 80 Tab Tab Down Down
  # What is typed is stored as it is typed; a setting that fails records
  # nothing of its own.
  before=$(stored LastSet)
  try() { # <host> <port> <box title> <expected text>
    click_at "$host_field"
    xdotool key ctrl+a type --delay 10 "$1"
    xdotool key Tab ctrl+a type --delay 10 "$2"
    xdotool mousemove --window "$main" 432 362 click 1
    if [ "$3" = "Invalid Host" ]; then
      wait_for 20 shown '^Invalid Host$' || fail "no Invalid Host dialog"
      dialog=$(visible_window '^Invalid Host$')
      pointer_over "$dialog" || fail "the pointer did not reach the dialog"
      xdotool key Escape
      wait_for 20 window_gone "$dialog" || fail "the Invalid Host dialog stayed"
      got=$(dialog_text '^Horavane$')
    else
      got=$(dialog_text "$3")
    fi
    [ "$got" = "$4" ] || fail "$1:$2: '$got', not '$4'"
    [ -n "$(visible_window '^Horavane$')" ] || fail "the window is gone"
    kill -0 "$app" || fail "the program ended"
    [ "$(stored LastSet)" = "$before" ] || fail "the last setting changed: $(stored LastSet)"
    echo "ok: $1:$2 -> $got"
  }
  try 127.0.0.1 1 '^Horavane$' "10061:Connection refused (127.0.0.1)"
  try 127.0.0.1 "$silent" '^Horavane$' "Connection Timed out (127.0.0.1)"
  try 127.0.0.1 "$unhealthy" '^Horavane$' \
    "The time server reports that its time cannot be trusted now (health code 3). The clock was not set; try again later or choose another server."
  try nowhere.invalid 13 "Invalid Host" "Null Remote Address: no address was found for 'nowhere.invalid'"
}

# Starts the program and types the server on 127.0.0.1:$port and the zone
# Eastern into its window, $main.
start_with_server_typed() {
  start_program
  main=$(main_window)
  [ -n "$main" ] || fail "no window"
  click_at "$host_field"
  xdotool key ctrl+a type --delay 20 "127.0.0.1"
  xdotool key Tab ctrl+a type --delay 20 "$port"
  xdotool key --delay 80 Tab Tab Tab Down Down
}

# File > Shut Down while "Set The Time" waits for the server's turn, with a
# settings file that refuses the save: the save's box stays open longer than
# the turn. The program ends with status 0, and nothing more is recorded.
shut_down_in_wait() {
  start_display
  start_server port 00-07-17 02:09:33
  start_with_server_typed
  click_at "$set_button"
  last_set="Time last set on 07/16/2000 at 9:09:32 PM"
  wait_stored LastSet "$last_set"
  sqlite3 "$db" "CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = 'Daily'
                 BEGIN SELECT RAISE(ABORT, 'refused'); END;"
  # The same server at once: the run waits for its turn, and the shut-down
  # comes inside that wait.
  click_at "$set_button"
  # A new size gives the shut-down's save something to write (the typed
  # fields are stored already, and a save of the same writes nothing).
  xdotool windowsize "$main" 700 520
  resized() { xwininfo -id "$main" | grep -q 'Width: 700'; }
  wait_for 10 resized || fail "the window kept its size"
  xdotool key --delay 150 alt+f h
  save_box() { grep -q '^horavane: Error: The settings file .* cannot be written' "$work/horavane.log"; }
  wait_for 20 save_box || fail "no save box"
  # The box outlasts what was left of the turn (4 s at most).
  sleep 5
  kill -0 "$app" || fail "the program ended under its box"
  got=$(dialog_text '^Horavane$')
  [ "$got" = "The settings file $db cannot be written: refused" ] || fail "box: $got"
  # The window's destruction runs the sequence once more; its save fails the
  # same way, and the user, told once, sees no second box.
  wait_exit "$app" 10
  [ "$code" = 0 ] || fail "the shut-down ended with $code"
  boxes=$(box_lines | wc -l)
  [ "$boxes" = 1 ] || fail "$boxes boxes: $(box_lines)"
  [ "$(stored LastSet)" = "$last_set" ] || fail "LastSet $(stored LastSet)"
  echo "shut down inside the server's turn: box outlasted it, exit 0, nothing recorded"
}

# A server two days ahead of the clock: "Set The Time" asks first. Return
# pressed by habit cancels (Cancel is the default button), and so does
# Escape: nothing set, nothing stored. "Set" (Alt+S) sets it.
far_step() {
  start_display
  start_server port 00-07-17 02:09:33
  # Two days and ten minutes behind the server: "2 days slow" for ten minutes.
  clock_file=$XDG_RUNTIME_DIR/horavane-simulated-clock
  echo "$((963799773500000 - 173400000000 - $(date +%s%6N)))" > "$clock_file"
  start_with_server_typed
  clock_before=$(cat "$clock_file")
  # The settings are stored as they change; the last setting must stay.
  last_before=$(stored LastSet)
  question="127.0.0.1 gives the time as 07/16/2000 9:09:33 PM, Eastern time. Your clock is 2 days slow. Set it?"
  for key in Return Escape; do
    click_at "$set_button"
    got=$(dialog_text '^Horavane$' "$key")
    [ "$got" = "$question" ] || fail "question: '$got'"
    [ "$(cat "$clock_file")" = "$clock_before" ] || fail "$key set the clock"
    [ "$(stored LastSet)" = "$last_before" ] || fail "$key stored a setting"
    ! grep -q '^horavane: clock: ' "$work/horavane.log" || fail "$key: a setting was logged"
    echo "far step: $key cancelled the question, nothing set or stored"
  done
  click_at "$set_button"
  got=$(dialog_text '^Horavane$' alt+s)
  [ "$got" = "$question" ] || fail "question: '$got'"
  wait_stored LastSet "Time last set on 07/16/2000 at 9:09:32 PM"
  [ "$(cat "$clock_file")" != "$clock_before" ] || fail "Set did not set the clock"
  echo "far step: Set set the clock"
}

case $scenario in
  first-start) first_start ;;
  daily-mode)
    # A network namespace of its own, for the scheduler's network test.
    if [ -z "${HORAVANE_E2E_NETNS:-}" ]; then
      read -r _ _ ids < /proc/self/uid_map
      [ "$ids" != 4294967295 ] || skip "changes interfaces; runs only in the test sandbox"
      HORAVANE_E2E_NETNS=1 exec unshare --net bash "$0" "$@"
    fi
    ip link set lo up
    daily_mode
    ;;
  only-when-asked) only_when_asked ;;
  failures) failures ;;
  shut-down-in-wait) shut_down_in_wait ;;
  far-step) far_step ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac
