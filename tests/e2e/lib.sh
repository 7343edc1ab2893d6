# Helpers for the end-to-end tests: a real X server, the program driven from
# outside with xdotool, the settings read with sqlite3. Sourced by the tests.
set -euo pipefail

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; [ -f "$work/horavane.log" ] && cat "$work/horavane.log"; exit 1; }
require() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
}

export HORAVANE_CLOCK=simulated
work=$(mktemp -d)
pids=()
cleanup() {
  # Asked first, so Xvfb removes its socket and lock; forced after a while.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local left=0
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
    [ "$left" = 0 ] && break
    sleep 0.1
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The simulated clock starts at the time the tests' servers give,
# 2000-07-17 02:09:33 UTC: a step beyond 1000 s is asked for (or refused in
# the daily mode), and these tests are about what comes after.
echo "$((963799773500000 - $(date +%s%6N)))" > "$XDG_RUNTIME_DIR/horavane-simulated-clock"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
db=$XDG_CONFIG_HOME/horavane/registry.db

# wait_for <seconds> <command...>: waits until the command succeeds, polling;
# false when it has not after that long. Every wait on the program is one of
# these, never a fixed sleep, so a loaded machine only makes the test slower.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# start_display [WxH]: an X server of this test's own, 1024 x 768 unless
# told: a display number whose lock no other server holds, and the lock
# naming our Xvfb once it accepts clients. (Xvfb -displayfd takes no lock, so
# two tests could share a number; a socket left by a killed server is
# replaced by ours.)
start_display() {
  local n xvfb
  for _ in $(seq 20); do
    n=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${1:-1024x768}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=($xvfb)
    ours() { [ "$(tr -d ' \n' 2>/dev/null < "/tmp/.X$n-lock")" = "$xvfb" ]; }
    up() { ! kill -0 "$xvfb" 2>/dev/null || { ours && DISPLAY=":$n" xdotool getdisplaygeometry > /dev/null 2>&1; }; }
    wait_for 20 up || fail "Xvfb :$n did not start: $(cat "$work/xvfb.log")"
    if kill -0 "$xvfb" 2>/dev/null && ours; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  fail "no X server could be started"
}

# Whether a notification area has taken the tray selection of screen 0.
tray_owned() {
  /usr/bin/python3 - <<'PY'
import sys
from Xlib import X, display
d = display.Display()
sys.exit(0 if d.get_selection_owner(d.intern_atom('_NET_SYSTEM_TRAY_S0')) != X.NONE else 1)
PY
}

start_tray() {
  trayer --edge bottom --align right --widthtype request --height 24 > "$work/trayer.log" 2>&1 &
  pids+=($!)
  wait_for 20 tray_owned || fail "trayer did not take the tray selection"
}

# The program's tray icon: a window of its class inside trayer's panel.
tray_icon_window() {
  xwininfo -root -tree | awk '
    /"panel": \("panel" "trayer"\)/ { inside = 1; depth = index($0, "0x"); next }
    inside && index($0, "0x") > 0 && index($0, "0x") <= depth { inside = 0 }
    inside && /\("horavane" "Horavane"\)/ { print $1; exit }'
}
tray_icon_shown() { [ -n "$(tray_icon_window)" ]; }

# Visible windows of a process (its window, its icon, its boxes and menus).
windows_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }

# The running copy has taken a later start's request and answered it: its
# event loop runs, and what was queued before has been handled. A logon
# start's request asks for nothing.
settled() {
  timeout 20 "$horavane" -HITHERE >> "$work/settled.log" 2>&1 || fail "the running copy did not answer"
}

# start_server <variable> <yy-mm-dd> <hh:mm:ss> [reply|silent] [health]:
# starts a server and puts its port into the variable.
start_server() {
  local file
  file=$(mktemp "$work/port.XXXXXX")
  "$server" "$2" "$3" 120 "${4:-reply}" "${5:-0}" > "$file" &
  pids+=($!)
  wait_for 20 test -s "$file" || fail "the daytime server did not start"
  printf -v "$1" '%s' "$(cat "$file")"
}

# The program's main window, once visible.
main_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^Horavane$' | head -n 1
}
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
shown() { [ -n "$(visible_window "$1")" ]; }
not_shown() { [ -z "$(visible_window "$1")" ]; }
window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# The pointer rests over the window (without a window manager the keyboard
# goes where the pointer is).
pointer_over() {
  xdotool mousemove --window "$1" 10 10
  wait_for 10 pointer_in "$1"
}
pointer_in() { xdotool getmouselocation | grep -q "window:$(($1))\b"; }

# A stored value of HORAVANE.INI\All, or of the Run key.
stored() {
  sqlite3 "$db" "SELECT CAST(data AS TEXT) FROM reg_values WHERE key_path = 'HORAVANE.INI\\All' AND name = '$1'" 2>/dev/null || true
}
run_value() {
  sqlite3 "$db" "SELECT CAST(data AS TEXT) FROM reg_values WHERE name = 'Horavane'" 2>/dev/null || true
}
settings_dump() {
  sqlite3 "$db" "SELECT name, hex(data) FROM reg_values WHERE key_path = 'HORAVANE.INI\\All' ORDER BY name" 2>/dev/null || true
}

# Waits until a stored value reads as expected.
is_stored() { [ "$(stored "$1")" = "$2" ]; }
wait_stored() { # <name> <expected> [seconds to wait, 20 if left out]
  wait_for "${3:-20}" is_stored "$1" "$2" || fail "stored $1 is '$(stored "$1")', not '$2'"
}

# The close box, as a window manager delivers it: WM_DELETE_WINDOW.
close_box() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
protocols = d.intern_atom('WM_PROTOCOLS')
delete = d.intern_atom('WM_DELETE_WINDOW')
event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                     data=(32, [delete, X.CurrentTime, 0, 0, 0]))
w.send_event(event, event_mask=X.NoEventMask, onerror=lambda *args: None)
d.set_error_handler(lambda *args: None)  # the window may close at once
d.sync()
PY
}

# The lines of the boxes Horavane showed: each goes to standard error as
# "horavane: <kind>: <text>", the kind capitalized ("Error", "Information"),
# where the log's own lines name their area in lower case ("daily").
box_lines() { grep -E '^horavane: [A-Z][^:]*: ' "$work/horavane.log" || true; }

# The text of the next message box, as box_lines gives it. The box is then dismissed
# with Return (or the key given second), the pointer over it (without a
# window manager the keyboard goes where the pointer is).
dialog_text() {
  local box= line= seen
  # Counted in a file: this runs in a subshell of its caller.
  seen=$(cat "$work/boxes.seen" 2>/dev/null || echo 0)
  logged_box() { line=$(box_lines | sed -n "$((seen + 1))p"); [ -n "$line" ]; }
  box_shown() {
    box=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -v "^$main$" | head -n 1 || true)
    [ -n "$box" ]
  }
  wait_for 20 logged_box || fail "no message box"
  echo $((seen + 1)) > "$work/boxes.seen"
  wait_for 20 box_shown "$1" || fail "no '$1' box on screen"
  pointer_over "$box" || fail "the pointer did not reach the box"
  xdotool key "${2:-Return}"
  wait_for 20 window_gone "$box" || fail "the box did not close"
  echo "${line#horavane: *: }"
}

# Waits for a child process to end, and puts its exit status into `code`;
# fails after `seconds`.
ended() { ! kill -0 "$1" 2>/dev/null; }
wait_exit() {
  local pid=$1 seconds=$2
  wait_for "$seconds" ended "$pid" || fail "pid $pid still runs after ${seconds}s"
  code=0
  wait "$pid" || code=$?
}

# Waits until a command succeeds; fails after `seconds`.
#   wait_until <seconds> <what, for the failure> <command...>
wait_until() {
  local seconds=$1 what=$2
  shift 2
  wait_for "$seconds" "$@" || fail "$what: not within ${seconds}s"
}

# Whether the status bar (the window's bottom line) shows any text: its
# pixels are then not all one colour.
status_bar_text_shown() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
from Xlib import X, display
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
g = w.get_geometry()
# The middle rows of the 19-pixel bar, clear of the window's edges.
image = w.get_image(6, g.height - 15, g.width - 12, 11, X.ZPixmap, 0xffffffff)
step = 4 if len(image.data) >= (g.width - 12) * 11 * 4 else 3
pixels = {image.data[i:i + step] for i in range(0, len(image.data), step)}
sys.exit(0 if len(pixels) > 1 else 1)
PY
}
status_bar_blank() { ! status_bar_text_shown "$1"; }

# --- Wayland compositors, headless, for this test alone -------------------
# The program then runs on Wayland (QT_QPA_PLATFORM=wayland) with the socket's
# full path in WAYLAND_DISPLAY, still inside the test's network sandbox. A
# compositor that is installed but cannot start skips the test with its log;
# none is started silently or passed over.
use_wayland() {
  export WAYLAND_DISPLAY=$1 QT_QPA_PLATFORM=wayland
  unset DISPLAY
}

# start_weston [WxH]: weston 10 on its headless backend, drawn with pixman,
# its desktop shell's panel (32 px) along the top; 1024 x 600 unless told.
start_weston() {
  require weston weston-debug
  local size=${1:-1024x600} socket=$XDG_RUNTIME_DIR/weston-test
  weston --debug --backend=headless-backend.so --use-pixman --socket=weston-test \
    --width="${size%x*}" --height="${size#*x}" --idle-time=0 > "$work/weston.log" 2>&1 &
  pids+=($!)
  wait_for 20 test -S "$socket" || skip "weston could not start: $(tail -n 5 "$work/weston.log")"
  use_wayland "$socket"
  wait_for 20 weston_panel_up || skip "weston's panel did not come: $(tail -n 5 "$work/weston.log")"
}
weston_scene() { timeout 10 weston-debug scene-graph 2>/dev/null || true; }
weston_panel_up() { weston_scene | grep -q 'panel for output'; }

# start_sway [WxH]: sway 1.7 on wlroots' headless backend (pixman), with a bar
# along the top and no Xwayland. sway will not run as root: where the test
# runs as root (in the sandbox it is root of a user namespace) it runs as
# nobody, by setpriv outside a namespace, else in a user namespace of its own
# where the test's user is nobody; it keeps its own runtime folder.
start_sway() {
  require sway swaymsg
  local size=${1:-1024x600} run=$work/sway-runtime as=()
  mkdir -m 0700 "$run"
  printf 'xwayland disable\noutput HEADLESS-1 resolution %s\nbar {\n  position top\n  status_command while true; do sleep 3600; done\n}\n' \
    "$size" > "$work/sway.config"
  if [ "$(id -u)" = 0 ]; then
    if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
      chown 65534:65534 "$run"
      chmod 0755 "$work"
      as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    else
      as=(unshare --user --map-user=65534 --map-group=65534)
    fi
  fi
  env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as[@]}" sway -c "$work/sway.config" > "$work/sway.log" 2>&1 &
  sway_pid=$!
  pids+=($sway_pid)
  sway_socket() { SWAYSOCK=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n 1); [ -S "$run/wayland-1" ] && [ -n "$SWAYSOCK" ]; }
  wait_for 20 sway_socket || skip "sway could not start: $(tail -n 5 "$work/sway.log")"
  export SWAYSOCK
  use_wayland "$run/wayland-1"
}
sway_tree() { swaymsg -t get_tree 2>/dev/null || true; }
# sway_window <app_id>: "x y width height focused" of the program's window,
# decorations included, or nothing while it has none.
sway_window() {
  sway_tree | /usr/bin/python3 -c '
import json, sys
def walk(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from walk(c)
for n in walk(json.load(sys.stdin)):
    if n.get("app_id") == sys.argv[1] and n.get("visible"):
        r, d = n["rect"], n.get("deco_rect", {})
        print(r["x"], r["y"] - d.get("height", 0), r["width"], r["height"] + d.get("height", 0),
              int(n.get("focused", False)))
        break
' "$1"
}

# Lines Qt writes to standard error that name a fault of the program's own
# use of it (warnings of its categories, connections to missing signals).
qt_warnings() { grep -E '^(qt\.|QObject|QWidget|QWindow|QSystemTrayIcon)|qt\.core\.qobject\.connect' "$1" || true; }

# start_session_bus: a D-Bus daemon of the test's own as the session bus.
start_session_bus() {
  require dbus-daemon
  dbus-daemon --session --nofork --print-address=1 > "$work/session-bus" 2> "$work/session-bus.log" &
  pids+=($!)
  wait_for 20 test -s "$work/session-bus" || fail "no session bus: $(cat "$work/session-bus.log")"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session-bus")
  export DBUS_SESSION_BUS_ADDRESS
}
