#!/usr/bin/env bash
# bounded.sh COMMAND...: runs COMMAND in a process group of its own and ends
# the whole group, the tool and every program of a flow included, shortly
# before the test's CTest TIMEOUT (given as KESTRO_TEST_TIMEOUT), and
# whatever of it is left once COMMAND ends. CTest's own timeout ends the
# test's first process only, and then waits for the pipes the children still
# hold, so a hung tool would hold the suite for ever.
set -uo pipefail
# The group gets TERM this many seconds before CTest's limit, and KILL half
# of it later.
margin=10
limit=${KESTRO_TEST_TIMEOUT:-}
if [[ ! $limit =~ ^[0-9]+$ ]] || ((limit <= margin)); then
  echo "bounded.sh: KESTRO_TEST_TIMEOUT is '$limit', not a number of seconds above $margin"
  exit 1
fi
# timeout leads the group (started in the background, its input is
# /dev/null: no test reads any).
timeout --kill-after=$((margin / 2)) $((limit - margin)) "$@" &
group=$!
wait "$group"
status=$?
kill -KILL -- "-$group" 2>/dev/null
if ((status == 124 || status == 137)); then
  echo "bounded.sh: still running after $((limit - margin)) s, so ended with every process it started: $*"
fi
exit "$status"
