#!/usr/bin/env bash
# `horavane --query` as a script runs it, without a display, on the
# simulated clock: one line and status 0, nothing written, a second query
# within 4 s waits its turn; a silent server and a damaged clock file are
# status 1 and their message.
#   query_test.sh <horavane> <loopback_daytime_server>
horavane=$1
server=$2
source "$(dirname "$0")/lib.sh"
unset DISPLAY
require sqlite3

start_server port 00-07-17 02:09:33
start_server silent 00-07-17 02:09:33 silent

# The simulated clock as a tool sets it: at the middle of the second the
# server names (2000-07-17 02:09:33 UTC), in the file every copy reads.
clock_file=$XDG_RUNTIME_DIR/horavane-simulated-clock
echo "$((963799773500000 - $(date +%s%6N)))" > "$clock_file"
clock_before=$(cat "$clock_file")

run() { # <status> <args...>: runs a query, its output in $work/out and $work/err
  local want=$1
  shift
  set +e
  timeout 60 "$horavane" "$@" > "$work/out" 2> "$work/err"
  local got=$?
  set -e
  [ "$got" -eq "$want" ] || fail "$* exited $got, not $want: $(cat "$work/out" "$work/err")"
}

run 0 --query --port "$port" 127.0.0.1
line=$(cat "$work/out")
echo "first: $line"
[ "$(wc -l < "$work/out")" -eq 1 ] || fail "not one line: $line"
[ ! -s "$work/err" ] || fail "standard error: $(cat "$work/err")"
# The clock was read from the file: without it, it would be 26 years fast.
echo "$line" | grep -Eq '^127\.0\.0\.1: this clock (agrees with the server to within 0\.5 s|is [0-9]\.[0-9] s fast, known to within 0\.5 s)$' ||
  fail "unexpected line: $line"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "the query wrote settings"
[ "$(cat "$clock_file")" = "$clock_before" ] || fail "the query moved the clock"

# At once again: it waits for the server's turn, 4 s after the first ended.
started=$(date +%s%N)
run 0 --query --port "$port" 127.0.0.1
took=$(( ($(date +%s%N) - started) / 1000000 ))
echo "second, after $took ms: $(cat "$work/out")"
[ "$took" -ge 3000 ] || fail "the second query did not wait its turn ($took ms)"
[ "$(cat "$clock_file")" = "$clock_before" ] || fail "the query moved the clock"

# The stored settings name the server and a one-second time-out; another
# user's runtime folder, so no turn to wait for.
mkdir -p "$XDG_CONFIG_HOME/horavane"
sqlite3 "$db" <<SQL
CREATE TABLE reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);
CREATE TABLE reg_values(key_path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key_path, name));
PRAGMA user_version = 1;
INSERT INTO reg_keys VALUES ('HORAVANE.INI'), ('HORAVANE.INI\All');
INSERT INTO reg_values VALUES
  ('HORAVANE.INI\All', 'Host', 1, CAST('127.0.0.1' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'Port', 1, CAST('$silent' AS BLOB) || x'00'),
  ('HORAVANE.INI\All', 'TimeOut', 1, CAST('1' AS BLOB) || x'00');
SQL
stored=$(sha256sum "$db")
mkdir -m 0700 "$work/runtime2"
XDG_RUNTIME_DIR=$work/runtime2 run 1 --query
echo "silent: $(cat "$work/err")"
[ "$(cat "$work/err")" = "horavane: Connection Timed out (127.0.0.1)" ] || fail "not the time-out message"
[ ! -s "$work/out" ] || fail "standard output: $(cat "$work/out")"
[ "$(sha256sum "$db")" = "$stored" ] || fail "the query changed the settings"

# A damaged clock file is named.
mkdir -m 0700 "$work/runtime3"
echo "garbage" > "$work/runtime3/horavane-simulated-clock"
XDG_RUNTIME_DIR=$work/runtime3 run 1 --query --port "$port" 127.0.0.1
echo "damaged: $(cat "$work/err")"
[ "$(cat "$work/err")" = "horavane: The simulated clock's file $work/runtime3/horavane-simulated-clock is damaged: 'garbage' is not an offset in microseconds" ] ||
  fail "the damaged file is not named"
# Ctrl+C or a logout ends a query that waits, as it ends any command: here
# one that waits for a silent server's reply with the default 30 s time-out.
mkdir -m 0700 "$work/runtime4"
for signal in TERM INT; do
  set +e
  XDG_RUNTIME_DIR=$work/runtime4 XDG_CONFIG_HOME=$work/none timeout 60 "$horavane" --query \
    --port "$silent" 127.0.0.1 > "$work/out" 2> "$work/err" &
  query=$!
  sleep 1
  kill -"$signal" "$query"
  wait "$query"
  got=$?
  set -e
  want=$((128 + $(kill -l "$signal")))
  echo "SIG$signal while it waits: status $got"
  [ "$got" -eq "$want" ] || fail "SIG$signal did not end the query ($got, not $want)"
  [ ! -s "$work/out" ] || fail "standard output: $(cat "$work/out")"
done
echo "the query asks once, prints one line, waits its turn and sets nothing"
