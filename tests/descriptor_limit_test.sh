#!/usr/bin/env bash
# The manual's CAVEATS on `ulimit -n` with no descriptor beside the three
# standard ones, for each kind of build: the static one gives its own
# "ERROR:cant open the file." and status 2 and writes nothing; the dynamic
# one cannot load the C library (status 127, the dynamic loader's message
# on standard error).
# Usage: descriptor_limit_test.sh EXAMPLE static|dynamic TOOL [static|dynamic TOOL]
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh" || exit 1
example=$(realpath "$1") || exit 1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

while (($# >= 2)); do
  kind=$1 tool=$(realpath "$2")
  shift 2
  mkdir "$scratch/$kind" && cd "$scratch/$kind" || exit 1
  status=0
  bash -c 'ulimit -n 3 && exec "$0" "$1" -4' "$tool" "$example" >../out 2>../err || status=$?
  out=$(<../out) err=$(<../err)
  case $kind in
  static)
    [[ $status == 2 && $out == 'ERROR:cant open the file.' && -z $err ]] ||
      fail "static build: status $status, out '$out', err '$err'"
    ;;
  dynamic)
    [[ $status == 127 && -z $out && -n $err ]] ||
      fail "dynamic build: status $status, out '$out', err '$err'"
    ;;
  esac
  [[ -z $(ls -A) ]] || fail "$kind build: files written: $(ls -A)"
  cd "$scratch" || exit 1
done
finish "descriptor limit: as the manual says"
