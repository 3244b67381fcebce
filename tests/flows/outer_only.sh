#!/usr/bin/env bash
# outer_only.sh COMMAND...: runs COMMAND, a test of the whole proof (label
# proof), except in the suites that documented test commands run inside the
# docs test (as root, as a user and in other orders), where it exits with
# 77, CTest's skip: the suite around the docs test runs it once.
if [[ -n ${KESTRO_DOCS_TEST_NESTED:-} ]]; then
  echo "skipped: run by the suite around the docs test, not inside it"
  exit 77
fi
exec "$@"
