# Sourced by the packaging checks: `fail` notes a failure and goes on, so that
# one run names every fault; `finish` ends with the verdict.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$*"
}
