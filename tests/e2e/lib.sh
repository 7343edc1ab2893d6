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
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
db=$XDG_CONFIG_HOME/horavane/registry.db

# start_display [WxH]: a fresh X server, 1024 x 768 unless told.
start_display() {
  local display=$((100 + RANDOM % 800))
  Xvfb ":$display" -screen 0 "${1:-1024x768}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display"
}

start_tray() {
  trayer --edge bottom --align right --widthtype request --height 24 > "$work/trayer.log" 2>&1 &
  pids+=($!)
  sleep 1
}

# start_server <variable> <yy-mm-dd> <hh:mm:ss> [reply|silent] [health]:
# starts a server and puts its port into the variable.
start_server() {
  local file
  file=$(mktemp "$work/port.XXXXXX")
  "$server" "$2" "$3" 120 "${4:-reply}" "${5:-0}" > "$file" &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$file" ] && break; sleep 0.1; done
  printf -v "$1" '%s' "$(cat "$file")"
}

# The program's main window, once visible.
main_window() {
  timeout 20 xdotool search --sync --onlyvisible --name '^Horavane$' | head -n 1
}
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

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
wait_stored() { # <name> <expected> [tenths of a second to wait, 100 if left out]
  local name=$1 expected=$2 got=
  for _ in $(seq "${3:-100}"); do
    got=$(stored "$name")
    [ "$got" = "$expected" ] && return 0
    sleep 0.1
  done
  fail "stored $name is '$got', not '$expected'"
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

# The text of the next message box: Horavane logs each box it shows to
# standard error ("horavane: <title>: <text>"). The box is then dismissed
# with Return, the pointer over it (without a window manager the keyboard
# goes where the pointer is).
dialog_text() {
  local box= line= seen
  # Counted in a file: this runs in a subshell of its caller.
  seen=$(cat "$work/boxes.seen" 2>/dev/null || echo 0)
  for _ in $(seq 150); do
    line=$(grep '^horavane: ' "$work/horavane.log" | sed -n "$((seen + 1))p")
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || fail "no message box"
  echo $((seen + 1)) > "$work/boxes.seen"
  for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -v "^$main$" | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no '$1' box on screen"
  xdotool mousemove --window "$box" 10 10
  sleep 0.2
  xdotool key Return
  sleep 0.5
  echo "${line#horavane: *: }"
}

# Waits for a child process to end, and puts its exit status into `code`;
# fails after `seconds`.
wait_exit() {
  local pid=$1 seconds=$2
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "pid $pid still runs after ${seconds}s"
  code=0
  wait "$pid" || code=$?
}

# Waits until a command succeeds; fails after `seconds`.
#   wait_until <seconds> <what, for the failure> <command...>
wait_until() {
  local seconds=$1 what=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what: not within ${seconds}s"
}

# The program's tray icon: a window of its class inside trayer's panel.
tray_icon_window() {
  xwininfo -root -tree | awk '
    /"panel": \("panel" "trayer"\)/ { inside = 1; depth = index($0, "0x"); next }
    inside && index($0, "0x") > 0 && index($0, "0x") <= depth { inside = 0 }
    inside && /\("horavane" "Horavane"\)/ { print $1; exit }'
}
tray_icon_shown() { [ -n "$(tray_icon_window)" ]; }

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
