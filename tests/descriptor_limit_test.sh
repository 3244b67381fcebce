#!/usr/bin/env bash
# The manual's CAVEATS on resource limits, for each kind of build.
# `ulimit -n` with no descriptor beside the three standard ones: the static
# build gives its own "ERROR:cant open the file." and status 2 and writes
# nothing; the dynamic one cannot load the C library (status 127, the
# dynamic loader's message on standard error).
# `ulimit -d` from far too small to enough, in steps: each run, in a folder
# of earlier outputs, cannot start (it dies by a signal, or ends in status
# 127 with a message of the C library or the dynamic loader on standard
# error), or, in the dynamic build only, gives "ERROR:cant open the file."
# and status 2, or succeeds. Once a run of one of these three kinds has
# come, none of an earlier kind comes again; the failing ones change no
# file, and the largest limit succeeds.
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

  # The outputs of a run without a limit, kept to see that a failed run
  # leaves them as they were.
  "$tool" "$example" -4 >/dev/null && mkdir ../before-$kind && cp -p ./* ../before-$kind/ && rm ./* ||
    fail "$kind build: no run without a limit"
  stage=1 seen=""
  for ((kib = 64; kib <= 2048; kib += 8)); do
    # Where runs start to succeed, every 8 KiB; past it, every 64 KiB.
    ((stage < 3 || kib % 64 == 0)) || continue
    cp -p ../before-$kind/* .
    status=0
    # The shell in between takes the report of a signal off the output.
    bash -c 'ulimit -d "$2" || exit 99; "$0" "$1" -4 >../out 2>../err' "$tool" "$example" "$kib" \
      2>/dev/null || status=$?
    out=$(<../out) err=$(<../err)
    # A signal and status 127 both mean no start: either may follow the other.
    if ((status > 128)) && [[ -z $out && -z $err ]]; then
      now=1
    elif ((status == 127)) && [[ -z $out && -n $err ]]; then
      now=1
    elif [[ $kind == dynamic && $status == 2 && $out == 'ERROR:cant open the file.' && -z $err ]]; then
      now=2
    elif ((status == 0)) && [[ -z $out && -z $err ]]; then
      now=3
    else
      fail "$kind build, ulimit -d $kib: status $status, out '$out', err '$err'"
      continue
    fi
    ((now >= stage)) || fail "$kind build, ulimit -d $kib: status $status after a run of a later kind"
    stage=$now seen+=" $now"
    if ((now < 3)); then
      diff -r ../before-$kind . >/dev/null || fail "$kind build, ulimit -d $kib: status $status changed the outputs"
    fi
  done
  ((stage == 3)) || fail "$kind build: ulimit -d 2048 does not succeed"
  [[ $seen == *" 1"* ]] || fail "$kind build: no ulimit -d too small to start"
  cd "$scratch" || exit 1
done
finish "descriptor and data limits: as the manual says"
