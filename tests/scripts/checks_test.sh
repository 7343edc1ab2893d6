#!/usr/bin/env bash
# The checks CI runs over the sources catch what they are for: an include
# that points up a layer, and a file clang-format would change. Each runs on
# a small tree of its own, never on the sources themselves.
#   checks_test.sh <source folder>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/app" "$tree/main" "$tree/net" "$tree/platform/clock"
cp "$source_dir/scripts/check-layers" "$source_dir/scripts/format" \
  "$source_dir/scripts/install-missing" "$tree/scripts/"
cp "$source_dir/.clang-format" "$tree/"
printf '#pragma once\n\nint Now();\n' > "$tree/platform/clock/clock.h"
printf '#pragma once\n\n#include "platform/clock/clock.h"\n' > "$tree/net/client.h"
printf '#pragma once\n\n#include "net/client.h"\n' > "$tree/main/form.h"
printf '#include "main/form.h"\n\nint main() {\n    return 0;\n}\n' > "$tree/app/main.cpp"

run() { # status and output of one script in the tree
  set +e
  out=$(bash "$tree/scripts/$1" "${@:2}" 2>&1)
  code=$?
  set -e
}

# Every include downward: both checks pass.
run check-layers
[ "$code" -eq 0 ] || fail "check-layers refused a sound tree: $out"
run format --check
[ "$code" -eq 0 ] || fail "format --check refused a formatted tree: $out"
echo "ok: a sound tree passes both checks"

# Upward includes, each named with its file and line.
cases=(
  "net/client.h|#include \"main/form.h\"|net/client.h:4: net/ may not include \"main/form.h\""
  "platform/clock/clock.h|#include \"net/client.h\"|platform/clock/clock.h:4: platform/ may not include \"net/client.h\""
  "main/form.h|  #  include \"app/other.h\"|main/form.h:4: main/ may not include \"app/other.h\""
  "net/client.h|#include \"client.h\"|net/client.h:4: net/ may not include \"client.h\""
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$c"
  cp "$tree/$file" "$work/saved"
  echo "$line" >> "$tree/$file"
  run check-layers
  cp "$work/saved" "$tree/$file"
  [ "$code" -ne 0 ] || fail "check-layers let $file include upward: $line"
  grep -qF "$want" <<<"$out" || fail "check-layers did not name it ($want): $out"
done
echo "ok: every upward include is named and fails the check"

# A file clang-format would change is named, and left as it was.
printf '#include "net/client.h"\n\nint   Form( ) {return 1;}\n' > "$tree/main/form.cpp"
before=$(cat "$tree/main/form.cpp")
run format --check
[ "$code" -ne 0 ] || fail "format --check passed an unformatted file"
grep -q "main/form.cpp" <<<"$out" || fail "format --check did not name the file: $out"
! grep -q "app/main.cpp" <<<"$out" || fail "format --check named a formatted file: $out"
[ "$(cat "$tree/main/form.cpp")" = "$before" ] || fail "format --check changed the file"
run format
[ "$code" -eq 0 ] || fail "format failed: $out"
run format --check
[ "$code" -eq 0 ] || fail "the file is still unformatted after scripts/format: $out"
echo "ok: format --check names an unformatted file, scripts/format mends it"
