#!/usr/bin/env bash
# The run command builds what the install puts beside the programs: every
# file the install takes from the build's program folder is made by the
# targets that scripts/run.sh builds before it starts the window and the
# monitor.
#
#   tests/install/run-targets-test.sh BUILD_DIR SOURCE_DIR
#
# Exit: 0 all checks passed, 1 a check failed, 77 skipped (not a Ninja build).
set -euo pipefail
. "$(dirname "$0")/checks.sh"

build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
if [ ! -f "$build/build.ninja" ] || ! command -v ninja >/dev/null; then
  echo "SKIP: the check reads the Ninja build graph"
  exit 77
fi

read -r -a targets <<<"$(bash "$source/scripts/run.sh" --print-targets windowed)"
if [ "${#targets[@]}" -gt 0 ]; then pass "run.sh names its targets: ${targets[*]}"; else
  fail "run.sh names its targets"; finish; fi

# Every command the run targets need, and the files the build makes at all.
commands="$(ninja -C "$build" -t commands "${targets[@]}")"
outputs="$(ninja -C "$build" -t targets all | sed 's/: [^:]*$//')"

# What the install copies out of the program folder (bin/ and below).
mapfile -t installed < <(find "$build" -name cmake_install.cmake -exec \
  grep -ohE "\"$build/bin/[^\"]+\"" {} + | tr -d '"' | sort -u)
if [ "${#installed[@]}" -gt 0 ]; then pass "the install takes ${#installed[@]} files from bin/"; else
  fail "the install takes files from bin/"; fi

for file in "${installed[@]}"; do
  relative="${file#"$build"/}"
  if ! grep -qxF "$relative" <<<"$outputs" && ! grep -qxF "$file" <<<"$outputs"; then
    continue # made when the build is configured, not by a build rule
  fi
  if grep -qE "(^|[ \"'=])($(sed 's/[][\.*^$]/\\&/g' <<<"$relative")|$(sed 's/[][\.*^$]/\\&/g' <<<"$file"))([ \"';]|$)" <<<"$commands"; then
    pass "run.sh builds $relative"
  else
    fail "run.sh builds $relative (installed beside the programs)"
  fi
done
finish
