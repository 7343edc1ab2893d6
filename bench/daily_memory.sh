#!/usr/bin/env bash
# Memory per setting in the daily mode on a real X server with a tray
# (Xvfb and trayer), so tray messages show as they do on a desktop.
# Run it inside the test sandbox:
#   scripts/sandbox bench/daily_memory.sh <bench_daily_memory> [settings] [off-by] [shown]
set -euo pipefail
bench=$1
shift
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
export HORAVANE_CLOCK=simulated XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# A display whose lock no other server holds; ours once the lock names it.
for _ in $(seq 20); do
  n=$((100 + RANDOM % 800))
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
  xvfb=$!
  pids+=($xvfb)
  for _ in $(seq 200); do
    kill -0 "$xvfb" 2>/dev/null || break
    [ "$(tr -d ' \n' 2>/dev/null < "/tmp/.X$n-lock")" = "$xvfb" ] &&
      DISPLAY=":$n" xdotool getdisplaygeometry > /dev/null 2>&1 && break
    sleep 0.1
  done
  kill -0 "$xvfb" 2>/dev/null && break
done
export DISPLAY=":$n"
trayer --edge bottom --align right --widthtype request --height 24 > /dev/null 2>&1 &
pids+=($!)
# The tray is there once trayer owns the tray selection.
for _ in $(seq 200); do
  /usr/bin/python3 -c "
import sys
from Xlib import X, display
d = display.Display()
sys.exit(d.get_selection_owner(d.intern_atom('_NET_SYSTEM_TRAY_S0')) == X.NONE)" && break
  sleep 0.1
done
"$bench" "$@"
