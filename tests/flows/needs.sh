#!/usr/bin/env bash
# needs.sh TOOL... -- COMMAND...: runs COMMAND when every TOOL is on PATH;
# otherwise names the missing ones and exits with 77, CTest's skip. The
# tools are looked for when the test runs, so one installed after the
# configure step counts without configuring again.
missing=()
while (($#)) && [[ $1 != -- ]]; do
  command -v "$1" >/dev/null || missing+=("$1")
  shift
done
shift
if ((${#missing[@]})); then
  echo "skipped: not installed: ${missing[*]}"
  exit 77
fi
exec "$@"
