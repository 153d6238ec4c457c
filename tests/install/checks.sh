# Sourced by the install, desktop and package tests: named checks, counted.
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "PASS: $1"; }
# fail DESCRIPTION [FILE]: the file's first lines are shown with it.
fail() {
  failed=$((failed + 1))
  echo "FAIL: $1"
  [ -n "${2:-}" ] && [ -f "$2" ] && sed 's/^/    | /' "$2" | head -n 40
  return 0
}
# Prints the tally and exits: 0 when nothing failed.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
  exit
}
