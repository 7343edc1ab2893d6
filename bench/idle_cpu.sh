#!/usr/bin/env bash
# CPU used by horavane hidden in the tray in the daily mode, on the
# simulated clock, over a quiet stretch after start: user + system time from
# /proc, as a share of one core. The tray is trayer's (XEmbed), or with
# `dbus` a StatusNotifierWatcher (the tests' own) on a session bus of the
# bench's own, as on a D-Bus desktop; there the bus connections opened
# during the stretch are counted too.
#   bench/idle_cpu.sh <horavane> [seconds, default 60] [xembed|dbus <status_notifier_watcher>]
set -euo pipefail
horavane=$1
seconds=${2:-60}
area=${3:-xembed}
watcher=${4:-}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
export HORAVANE_CLOCK=simulated XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
display=$((100 + RANDOM % 800))
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
if [ "$area" = dbus ]; then
  dbus-daemon --session --nofork --print-address=1 > "$work/bus" &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
  export DBUS_SESSION_BUS_ADDRESS
  "$watcher" > "$work/watcher" 2>&1 &
  pids+=($!)
else
  unset DBUS_SESSION_BUS_ADDRESS
  trayer --edge bottom --align right --widthtype request --height 24 > /dev/null 2>&1 &
  pids+=($!)
fi
sleep 1
# The highest serial of the bus's unique names: one more for each connection.
last_connection() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames | grep -o '":1\.[0-9]*"' | tr -dc '0-9\n' | sed 's/^1//' | sort -n | tail -n 1
}
"$horavane" -HITHERE > "$work/log" 2>&1 &
app=$!
pids+=($app)
sleep 5 # past start-up
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
[ "$area" = dbus ] && first=$(last_connection)
sleep "$seconds"
after=$(ticks)
[ "$area" = dbus ] && echo "session-bus connections opened in $seconds s: $(($(last_connection) - first - 1))"
[ "$area" = dbus ] && grep -c '^registered ' "$work/watcher" | sed 's/^/icons registered with the watcher: /'
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v a="$area" \
  'BEGIN { printf "CPU hidden in the tray (%s): %.2f s of %d s = %.3f %% of one core\n", a, t / hz, s, 100 * t / hz / s }'
