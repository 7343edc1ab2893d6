#!/usr/bin/env bash
# The built program's window as a desktop sees it, under Xvfb on the
# simulated clock: its X11 class is the one the desktop entry names
# (StartupWMClass), so docks match the two; and with a large desktop font
# (KDE's settings, 18 point) the whole window grows with it and still opens
# inside a 1280 x 800 screen.
#   window_identity_test.sh <horavane> <desktop entry>
horavane=$1
entry=$2
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool xprop xwininfo

start_display 1280x800

# geometry <window>: "x y width height" of the window on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

"$horavane" > "$work/horavane.log" 2>&1 &
program=$!
pids+=($program)
window=$(main_window)
[ -n "$window" ] || fail "no window"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || fail "the desktop entry has no StartupWMClass"
[ "$class" = "$wanted" ] || fail "the window's class is '$class', the entry says '$wanted'"
echo "class $class, as the desktop entry says"
read -r _ _ regular_width _ < <(geometry "$window")
kill -9 "$program"
wait "$program" 2>/dev/null || true

# A KDE desktop whose user chose an 18 point font.
mkdir -p "$XDG_CONFIG_HOME"
printf '[General]\nfont=Liberation Sans,18,-1,5,50,0,0,0,0,0\n' > "$XDG_CONFIG_HOME/kdeglobals"
XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 "$horavane" > "$work/horavane.log" 2>&1 &
pids+=($!)
window=$(main_window)
[ -n "$window" ] || fail "no window with the large font"
read -r x y width height < <(geometry "$window")
echo "regular width $regular_width; with an 18 point font ${width} x ${height} at $x, $y"
# 18 point is 18/11 of the regular desktop font.
[ $((width * 11)) -ge $((regular_width * 18 - 11 * 8)) ] || fail "the window did not grow with the font"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le 1280 ] && [ $((y + height)) -le 800 ] ||
  fail "the window is not inside the screen"
echo "the window grew with the desktop font and opened inside the screen"
