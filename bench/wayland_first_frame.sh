#!/usr/bin/env bash
# Time to the first frame on Wayland, horavane against the toolkit's floor
# (bench_floor_window), on weston 10 headless (pixman) with a session bus of
# the bench's own, inside the test sandbox: from the start of the process to
# its first commit of a buffer to a surface, as libwayland's WAYLAND_DEBUG
# log stamps it (the wall clock's microseconds, taken the same way here). Plain starts, alternating,
# each ended before the next; the median of each.
#   bench/wayland_first_frame.sh <horavane> <bench_floor_window> [rounds, default 10]
set -euo pipefail
if [ -z "${HORAVANE_WAYLAND_BENCH_INSIDE:-}" ]; then
  HORAVANE_WAYLAND_BENCH_INSIDE=1 exec "$(dirname "$0")/../scripts/sandbox" "$0" "$@"
fi
horavane=$(realpath "$1")
floor=$(realpath "$2")
rounds=${3:-10}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
export HORAVANE_CLOCK=simulated XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY
weston --backend=headless-backend.so --use-pixman --socket=bench --width=1024 --height=768 \
  --idle-time=0 > "$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/bench" ] && break; sleep 0.1; done
export WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/bench QT_QPA_PLATFORM=wayland
dbus-daemon --session --nofork --print-address=1 > "$work/bus" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
sleep 2 # the shell's panel and background drawn

# first_frame <program>: milliseconds from its start to its first commit of
# a buffer.
first_frame() {
  local log=$work/wayland.log started pid
  started=$(date +%s%6N)
  WAYLAND_DEBUG=client "$1" 2> "$log" > /dev/null &
  pid=$!
  committed() { grep -q -E '^\[ *[0-9]+\.[0-9]+\]  -> wl_surface@[0-9]+\.commit\(\)' "$log" 2>/dev/null &&
    awk '/-> wl_surface@[0-9]+\.attach\(wl_buffer@/ {a=1} a && /-> wl_surface@[0-9]+\.commit\(\)/ {f=1} END {exit !f}' "$log"; }
  for _ in $(seq 300); do committed && break; sleep 0.05; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v s="$started" '
    /-> wl_surface@[0-9]+\.attach\(wl_buffer@/ {a=1}
    a && /-> wl_surface@[0-9]+\.commit\(\)/ {
      # libwayland stamps the microseconds since the epoch modulo 2^32, in
      # milliseconds.
      d = substr($1, 2) - (s % 4294967296) / 1000
      if (d < 0) d += 4294967.296
      printf "%.1f\n", d; exit }' "$log"
}
for _ in $(seq "$rounds"); do
  first_frame "$horavane" >> "$work/horavane.ms"
  rm -rf "$XDG_CONFIG_HOME"
  first_frame "$floor" >> "$work/floor.ms"
done
median() { sort -n "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo "first frame on weston, median of $rounds: horavane $(median "$work/horavane.ms") ms," \
  "floor $(median "$work/floor.ms") ms"
echo "horavane: $(tr '\n' ' ' < "$work/horavane.ms")"
echo "floor:    $(tr '\n' ' ' < "$work/floor.ms")"
