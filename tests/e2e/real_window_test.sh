#!/usr/bin/env bash
# The real program in a real window under Xvfb, on the simulated clock. The
# stored settings point it at a loopback daytime server; a click on
# "Set The Time" must set the program's clock to the converted time and save
# the last-set text, and the machine's clock must stay as it was.
#   real_window_test.sh <horavane> <loopback_daytime_server>
horavane=$1
server=$2
source "$(dirname "$0")/lib.sh"
require Xvfb xdotool sqlite3

# 2000-07-17 02:09:33 UTC is 2000-07-16 21:09:33 Eastern standard time.
start_server port 00-07-17 02:09:33

# Settings as a user's tool would write them, in the documented layout.
mkdir -p "$XDG_CONFIG_HOME/horavane"
sqlite3 "$XDG_CONFIG_HOME/horavane/registry.db" <<SQL
CREATE TABLE reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);
CREATE TABLE reg_values(key_path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key_path, name));
PRAGMA user_version = 1;
INSERT INTO reg_keys VALUES ('HORAVANE.INI'), ('HORAVANE.INI\All');
INSERT INTO reg_values VALUES
  ('HORAVANE.INI\All', 'Host', 1, CAST('127.0.0.1' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'Port', 1, CAST('$port' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'TimeOut', 1, CAST('5' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'TimeZone', 1, CAST('1' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'Width', 1, CAST('628' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'Height', 1, CAST('430' AS BLOB) || x'00');
SQL

start_display

year_before=$(date +%Y)
"$horavane" > "$work/horavane.log" 2>&1 &
pids+=($!)

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Horavane$' | head -n 1)
[ -n "$window" ] || { cat "$work/horavane.log"; echo "no window"; exit 1; }
# The stored settings are in the window from its first showing; no window
# manager here, so the test gives it the focus itself.
xdotool windowfocus --sync "$window"
# "Set The Time": 384, 328, 97 x 25 below the menu bar.
xdotool mousemove --window "$window" 432 362 click 1

expected='Time last set on 07/16/2000 at 9:09:32 PM'
wait_for 20 is_stored LastSet "$expected"
echo "stored LastSet: $(stored LastSet)"
[ "$(stored LastSet)" = "$expected" ] || { cat "$work/horavane.log"; exit 1; }
[ "$(date +%Y)" = "$year_before" ] || { echo "the machine's clock moved"; exit 1; }
echo "the simulated clock was set; the machine's clock is untouched"
