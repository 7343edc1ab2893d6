#!/usr/bin/env bash
# CPU used by horavane hidden in the tray in the daily mode, on the
# simulated clock, over a quiet stretch after start: user + system time from
# /proc, as a share of one core.
#   bench/idle_cpu.sh <horavane> [seconds, default 60]
set -euo pipefail
horavane=$1
seconds=${2:-60}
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
trayer --edge bottom --align right --widthtype request --height 24 > /dev/null 2>&1 &
pids+=($!)
sleep 1
"$horavane" -HITHERE > "$work/log" 2>&1 &
app=$!
pids+=($app)
sleep 5 # past start-up
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "CPU hidden in the tray: %.2f s of %d s = %.3f %% of one core\n", t / hz, s, 100 * t / hz / s }'
