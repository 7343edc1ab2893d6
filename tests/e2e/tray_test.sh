#!/usr/bin/env bash
# The tray on a real X server: under Debian's trayer as the notification
# area, choosing the daily mode puts a visible icon there and writes the
# logon entry; without a notification area a hidden start shows the window.
#   tray_test.sh <horavane>
horavane=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool trayer xwininfo

start_display
start_tray
"$horavane" > "$work/horavane.log" 2>&1 &
app=$!
pids+=($app)
window=$(main_window)
[ -n "$window" ] || { cat "$work/horavane.log"; echo "no window"; exit 1; }
settled
[ -z "$(tray_icon_window)" ] || { echo "an icon before the daily mode was chosen"; exit 1; }

# "Once a day, ...": RadioButton1 at 16, 24 in the group at 312, 112, below
# the menu bar.
xdotool mousemove --window "$window" 340 160 click 1
wait_for 20 tray_icon_shown || true
icon=$(tray_icon_window)
[ -n "$icon" ] || { xwininfo -root -tree; cat "$work/horavane.log"; echo "no tray icon"; exit 1; }
xwininfo -id "$icon" | grep -q 'Map State: IsViewable' || { echo "the icon is not shown"; exit 1; }
echo "tray icon $icon is shown"
entry=$XDG_CONFIG_HOME/autostart/Horavane.desktop
wait_for 20 test -f "$entry" || { echo "no autostart entry"; exit 1; }
grep -q "^Exec=$horavane -HITHERE\$" "$entry" || { cat "$entry"; echo "wrong Exec line"; exit 1; }
echo "autostart entry: $(grep '^Exec=' "$entry")"
kill "$app"
wait "$app" 2>/dev/null || true

# A desktop with no notification area: the hidden start shows its window
# (after a wait for a panel, shortened here).
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
wait 2>/dev/null || true
pids=()
start_display
HORAVANE_TEST_TRAY_WAIT_MS=1000 "$horavane" -HITHERE > "$work/hidden.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Horavane$' | head -n 1)
[ -n "$window" ] || { cat "$work/hidden.log"; echo "hidden start without a tray: no window"; exit 1; }
echo "without a notification area the hidden start shows its window"
