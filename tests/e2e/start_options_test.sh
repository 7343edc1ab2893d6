#!/usr/bin/env bash
# The built program's command line: help, version and unknown options answer
# at once without a window; the logon entry's parameter starts it hidden.
#   start_options_test.sh <horavane> <version>
set -euo pipefail
horavane=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime HORAVANE_CLOCK=simulated
mkdir -m 0700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; exit 1; }

check() { # expected-code expected-stdout-line expected-stderr-line args...
  local code=$1 out=$2 err=$3
  shift 3
  set +e
  timeout 10 "$horavane" "$@" > "$work/out" 2> "$work/err"
  local got=$?
  set -e
  [ "$got" -eq "$code" ] || fail "$* exited $got, not $code"
  [ -z "$out" ] || [ "$(head -n 1 "$work/out")" = "$out" ] || fail "$*: stdout $(cat "$work/out")"
  [ -z "$err" ] || [ "$(head -n 1 "$work/err")" = "$err" ] || fail "$*: stderr $(cat "$work/err")"
  [ -n "$out" ] || [ ! -s "$work/out" ] || fail "$*: unexpected stdout $(cat "$work/out")"
  [ ! -e "$XDG_CONFIG_HOME" ] || fail "$*: touched the settings"
  echo "ok: $* -> $got"
}

# No display needed for any of these.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
check 0 "Usage: horavane [option]" "" --help
check 0 "Usage: horavane [option]" "" -h
check 0 "Horavane $version" "" --version
check 2 "" "horavane: unknown option '--hlep'" --hlep
check 2 "" "horavane: unknown option 'now'" now
grep -q "Usage: horavane" "$work/err" || fail "no usage after the complaint"

# No display: one line, exit 1, at once; an unreachable one: the platform's
# own failure in one line.
started=$(date +%s%N)
check 1 "" "horavane: no graphical display found (DISPLAY and WAYLAND_DISPLAY are unset)"
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$took" -lt 1000 ] || fail "took $took ms without a display"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "more than one line: $(cat "$work/err")"
# An empty parameter is no parameter: this start too goes looking for a display.
check 1 "" "horavane: no graphical display found (DISPLAY and WAYLAND_DISPLAY are unset)" ""
DISPLAY=:7977 check 1 "" "horavane: qt.qpa.xcb: could not connect to display :7977"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "more than one line: $(cat "$work/err")"

# The hidden start runs and stays up, with no window to show; only in the
# test sandbox, on the simulated clock.
read -r _ _ ids < /proc/self/uid_map
if [ "$ids" = 4294967295 ]; then
  echo "SKIP: the hidden start runs only inside the test sandbox"
  exit 0
fi
QT_QPA_PLATFORM=offscreen "$horavane" -HITHERE > "$work/out" 2> "$work/err" &
pid=$!
# Up and in its event loop once it listens and answers a later start.
for _ in $(seq 200); do
  [ -S "$XDG_RUNTIME_DIR/horavane.socket" ] || ! kill -0 "$pid" 2>/dev/null && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/horavane.socket" ] || { cat "$work/err"; fail "the hidden start does not listen"; }
QT_QPA_PLATFORM=offscreen timeout 20 "$horavane" -HITHERE > /dev/null 2>&1 ||
  { cat "$work/err"; fail "the hidden start did not answer"; }
kill -0 "$pid" 2>/dev/null || { cat "$work/err"; fail "the hidden start ended"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "ok: -HITHERE runs hidden"
