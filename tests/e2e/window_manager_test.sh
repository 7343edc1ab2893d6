#!/usr/bin/env bash
# Under an X11 window manager (openbox) with a panel whose strut takes the
# top 32 px of a 1280 x 800 screen: at the desktop's font sizes up to 24
# point the main window, and at 24 point the History window, open with their
# whole frame, title bar included, inside the work area; a larger font never
# gives a smaller window.
#   window_manager_test.sh <horavane>
horavane=$1
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool xwininfo xprop openbox trayer dbus-daemon

start_session_bus # a KDE desktop has one; Qt's KDE theme asks for it

start_display 1280x800
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_up || skip "openbox could not start: $(tail -n 5 "$work/openbox.log")"
trayer --edge top --align left --widthtype percent --width 100 --height 32 \
  --SetDockType true --SetPartialStrut true > "$work/trayer.log" 2>&1 &
pids+=($!)
work_area() { xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p'; }
below_panel() { read -r _ top _ _ <<< "$(work_area)"; [ "${top:-0}" -ge 32 ]; }
wait_until 20 "the panel's strut in the work area" below_panel
read -r ax ay aw ah <<< "$(work_area)"
echo "work area $ax,$ay $aw x $ah"

# frame <window>: "x y width height" of the frame the window manager put
# around it (_NET_FRAME_EXTENTS), once it has one.
frame() {
  local extents x y w h
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
  [ -n "$extents" ] || return 1
  read -r left right top bottom <<< "$extents"
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                               /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}')
  echo $((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))
}
framed() { [ -n "$(frame "$1")" ]; }
# The frame has settled where the program put it, inside the work area.
inside() {
  local x y w h
  read -r x y w h <<< "$(frame "$1")"
  [ -n "$h" ] && [ "$x" -ge "$ax" ] && [ "$y" -ge "$ay" ] &&
    [ $((x + w)) -le $((ax + aw)) ] && [ $((y + h)) -le $((ay + ah)) ]
}

mkdir -p "$XDG_CONFIG_HOME"
last_height=0
for points in 9 16 20 24; do
  printf '[General]\nfont=Liberation Sans,%s,-1,5,50,0,0,0,0,0\n' "$points" > "$XDG_CONFIG_HOME/kdeglobals"
  XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 "$horavane" >> "$work/horavane.log" 2>&1 &
  app=$!
  pids+=($app)
  main=$(main_window)
  [ -n "$main" ] || fail "no window at $points pt"
  wait_until 20 "a frame around the window at $points pt" framed "$main"
  wait_for 10 inside "$main" || fail "at $points pt the frame $(frame "$main") leaves the work area"
  read -r _ _ _ height <<< "$(frame "$main")"
  echo "$points pt: frame $(frame "$main")"
  [ "$height" -ge "$last_height" ] || fail "at $points pt the window is smaller than at a smaller font"
  last_height=$height
  if [ "$points" = 24 ]; then
    xdotool windowfocus --sync "$main" key --delay 150 alt+f Return
    history=$(timeout 20 xdotool search --sync --onlyvisible --name '^Horavane: History$' | head -n 1)
    [ -n "$history" ] || fail "the History window did not open"
    wait_until 20 "a frame around the History window" framed "$history"
    wait_for 10 inside "$history" || fail "the History window's frame $(frame "$history") leaves the work area"
    echo "History at 24 pt: frame $(frame "$history")"
  fi
  kill -TERM "$app"
  wait_exit "$app" 10
done
warnings=$(qt_warnings "$work/horavane.log")
[ -z "$warnings" ] || fail "Qt warned: $warnings"
echo "every frame inside the work area; no Qt warning"
