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
# Xvfb picks a free display and names it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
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
