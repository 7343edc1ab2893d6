#!/usr/bin/env bash
# Start-up against the toolkit's floor on an X server and a session bus of
# the bench's own, with the release build, inside the test sandbox (loopback
# only, and a clock write fails there):
#   bench/start.sh [-v] [rounds]
# Build first: cmake --preset release && cmake --build --preset release
#   --target horavane bench_start bench_floor_window
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${HORAVANE_START_BENCH_INSIDE:-}" ]; then
  HORAVANE_START_BENCH_INSIDE=1 exec "$root/scripts/sandbox" "$0" "$@"
fi
build=$root/build/release
for f in "$build/bench/bench_start" "$build/bench/bench_floor_window" "$build/app/horavane"; do
  [ -x "$f" ] || { echo "start.sh: $f is missing (build the release preset first)" >&2; exit 1; }
done
export HORAVANE_CLOCK=simulated

work=$(mktemp -d)
xvfb=
bus=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  if [ -n "$bus" ]; then
    kill "$bus" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display number whose lock no other server holds. Xvfb writes the number
# to the pipe once it accepts clients, or ends (and the pipe with it) when
# it cannot take the number.
mkfifo "$work/ready"
for _ in $(seq 20); do
  n=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -displayfd 3 3> "$work/ready" \
    > "$work/xvfb.log" 2>&1 &
  xvfb=$!
  shown=
  read -r -t 30 shown < "$work/ready" || true
  [ "$shown" = "$n" ] && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
[ -n "$xvfb" ] || { echo "start.sh: no X server could be started: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$n"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# A session bus of the bench's own, as every desktop session has one: without
# it each Qt program waits for `dbus-launch --autolaunch` at start-up.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3> "$work/bus" 4> "$work/bus.pid"
bus=$(cat "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "start.sh: no session bus could be started" >&2; exit 1; }

verbose=()
if [ "${1:-}" = -v ]; then
  verbose=(-v)
  shift
fi
"$build/bench/bench_start" "${verbose[@]}" "$build/app/horavane" "$build/bench/bench_floor_window" "${1:-15}"
