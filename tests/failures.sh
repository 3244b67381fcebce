# shellcheck shell=bash
# The failures of a shell test, sourced by each test that counts them:
# `fail MESSAGE` prints the failure and counts it, and `finish TEXT`, the
# test's last command, prints TEXT and gives status 0 when nothing failed,
# status 1 otherwise.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  ((failures == 0)) && echo "$*"
  ((failures == 0))
}
