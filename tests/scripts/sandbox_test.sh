#!/usr/bin/env bash
# The test command never runs the suite outside the sandbox unnoticed:
# without unshare it stops and says what to install, unless it is told to
# run without; then the command runs and knows it.
#   sandbox_test.sh <source folder>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A PATH with what the scripts need, but no unshare.
mkdir "$work/bin"
for tool in bash dirname; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done

# scripts/test stops before it builds anything.
set +e
PATH=$work/bin bash "$source_dir/scripts/test" dev > "$work/out" 2>&1
code=$?
set -e
[ "$code" -ne 0 ] || fail "scripts/test passed without unshare: $(cat "$work/out")"
grep -q "unshare is not installed (Debian package util-linux" "$work/out" ||
  fail "no word of what to install: $(cat "$work/out")"
grep -q "HORAVANE_TEST_WITHOUT_SANDBOX=1" "$work/out" || fail "no word of the way out"
! grep -q -- "-- Configuring\|Building\|ninja" "$work/out" || fail "it built first"
echo "ok: without unshare scripts/test stops: $(head -n 1 "$work/out")"

# Told to run without: the command runs, and it is told so.
set +e
got=$(HORAVANE_TEST_WITHOUT_SANDBOX=1 PATH=$work/bin bash "$source_dir/scripts/sandbox" \
  "$(command -v sh)" -c 'echo "ran: $HORAVANE_SANDBOX"' 2> "$work/err")
code=$?
set -e
[ "$code" -eq 0 ] || fail "HORAVANE_TEST_WITHOUT_SANDBOX=1: status $code"
[ "$got" = "ran: none" ] || fail "HORAVANE_TEST_WITHOUT_SANDBOX=1: '$got'"
grep -q "WITHOUT the sandbox" "$work/err" || fail "ran without the sandbox silently"
echo "ok: HORAVANE_TEST_WITHOUT_SANDBOX=1 runs the command and says so"

# Where unshare works, the command sees loopback and nothing else.
if unshare --user --map-root-user --net true 2>/dev/null && command -v ip >/dev/null; then
  interfaces=$(bash "$source_dir/scripts/sandbox" sh -c "sed -n 's/^ *\([^:]*\):.*/\1/p' /proc/net/dev")
  [ "$interfaces" = lo ] || fail "inside the sandbox: $interfaces"
  state=$(bash "$source_dir/scripts/sandbox" ip -o link show lo)
  [[ "$state" == *"UP"* ]] || fail "loopback is down: $state"
  echo "ok: inside the sandbox only loopback, up"
fi
