#!/usr/bin/env bash
# A test whose tool never returns fails within its time and leaves nothing
# running: the make recipe's test, run through bounded.sh as the suite runs
# it, with a kestro that sleeps for ever and logs its process id. A process
# left over would hold the pipes CTest reads from for as long as it lives.
# Usage: bounded_test.sh SOURCE_DIR
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh" || exit 1
source=$(realpath "$1") || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

printf '#!/bin/sh\necho $$ >>"%s/pids"\nexec sleep 100000\n' "$scratch" >"$scratch/kestro"
chmod +x "$scratch/kestro"
# A limit that makes bounded.sh end the test two seconds in.
margin=$(sed -n 's/^margin=//p' "$source/tests/bounded.sh")
limit=$((margin + 2))
began=$SECONDS
KESTRO_TEST_TIMEOUT=$limit bash "$source/tests/bounded.sh" \
  bash "$source/tests/make_recipe_test.sh" "$source/README.md" "$scratch/kestro" \
  "$source/examples/blink.s19" >"$scratch/out" 2>&1
status=$?
took=$((SECONDS - began))
if ((status == 77)); then
  echo "skipped: the make recipe's test skips here: $(cat "$scratch/out")"
  exit 77
fi

[[ -s $scratch/pids ]] || fail "the hanging kestro never ran: $(cat "$scratch/out")"
((status != 0 && status != 77)) || fail "status $status for a run that never ended"
grep -q 'still running after' "$scratch/out" || fail "no word of the time limit: $(cat "$scratch/out")"
((took < limit)) || fail "the test took $took s, not less than its limit of $limit s"
# A process sent KILL ends within moments, and may stay a zombie for a
# while until it is reaped.
alive() { [[ -e /proc/$1 && $(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) != Z ]]; }
while read -r pid; do
  for _ in {1..20}; do
    alive "$pid" || break
    sleep 0.05
  done
  if alive "$pid"; then
    kill -KILL "$pid"
    fail "the hanging kestro (process $pid) outlived its test"
  fi
done <"$scratch/pids"
finish "a hanging kestro ended with its test, status $status after $took s"
