#!/usr/bin/env bash
# The README's Makefile recipe, taken from the README as it is printed (its
# first make block), run with GNU make on two ROMs: make -j builds each folder
# with one run, a second make has nothing to do, a deleted lane file is made
# again, and a failed run leaves no file that make would take as up to date.
# KESTRO is given as a relative path, with a slash, as a build tree has it.
# Usage: make_recipe_test.sh README KESTRO EXAMPLE   (exit 77: no GNU make 4.3+)
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh" || exit 1
readme=$(realpath "$1") && tool=$(realpath "$2") && example=$(realpath "$3") || exit 1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd) || exit 1

version=$(make --version 2>/dev/null | sed -n '1s/^GNU Make \([0-9]*\.[0-9]*\).*/\1/p')
if [[ -z $version ]] || ! printf '4.3\n%s\n' "$version" | sort -V -C; then
  echo "GNU make 4.3 or later is needed for the recipe's grouped targets (&:)"
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
# The recipe is the README's first make block, as printed.
python3 "$here/doc_blocks.py" "$readme" --fence make --first >Makefile
[[ -s Makefile ]] || {
  echo "FAIL: no make block in $readme"
  exit 1
}

# The tool, behind a relative path, logs the folder of every run.
mkdir bin
printf '#!/bin/sh\necho "${PWD##*/}" >>"%s/runs"\nexec "%s" "$@"\n' "$scratch" "$tool" >bin/kestro
chmod +x bin/kestro
cp "$example" boot.s19
cp "$example" app.s19
printf 'S1 not a record\n' >bad.s19
files=(rom.dat code{0..7}.hex)
# What one run of the tool itself writes for each ROM.
mkdir -p want/boot want/app
(cd want/boot && "$tool" ../../boot.s19 -4) && (cd want/app && "$tool" ../../app.s19 -16) || exit 1

runs() { # the folders kestro ran in since the last call, sorted
  sort runs 2>/dev/null | tr '\n' ' '
  rm -f runs
}
same_as_run() { # FOLDER: the nine files equal the tool's own run
  local file
  for file in "${files[@]}"; do
    cmp -s "want/$1/$file" "$1/$file" || fail "$1/$file differs from a run of kestro"
  done
}
# up_to_date_left FOLDER INPUT: after a failed run, no file of FOLDER is
# newer than INPUT, and make itself does not take the folder as up to date.
up_to_date_left() {
  local file
  for file in "${files[@]}"; do
    [[ $1/$file -nt $2 ]] && fail "a failed run left $1/$file newer than $2"
  done
  make -q KESTRO=bin/kestro "$1/rom.dat" "$1/code7.hex" && fail "make -q takes $1 as up to date"
  rm -f runs
}

make -j4 KESTRO=bin/kestro >make.log 2>&1 || fail "make -j4 failed: $(cat make.log)"
[[ $(runs) == 'app boot ' ]] || fail "make -j4 did not run kestro once in each folder"
same_as_run boot
same_as_run app

make -j4 KESTRO=bin/kestro >make.log 2>&1 || fail "the second make -j4 failed: $(cat make.log)"
[[ -z $(runs) ]] || fail "the second make -j4 ran kestro again"
grep -q 'Nothing to be done' make.log || fail "the second make -j4 did not say so: $(cat make.log)"

# Every one of the nine files is a target of its own.
for file in "${files[@]}"; do
  rm "boot/$file"
  make -j4 KESTRO=bin/kestro >make.log 2>&1 || fail "make after rm boot/$file failed"
  [[ $(runs) == 'boot ' ]] || fail "rm boot/$file: kestro did not run once in boot alone"
  [[ -f boot/$file ]] || fail "rm boot/$file: not made again"
done
same_as_run boot

# Failed runs: a rejected input (status 2, nothing written), data above the
# ROM size (status 0, but no lane file holds it), and an output cut short by
# a file size limit (status 4, rom.dat written in part).
sleep 1.1 # a new input must be newer than the outputs at any time stamp granularity
cp bad.s19 app.s19
make KESTRO=bin/kestro >make.log 2>&1 && fail "make on a bad input succeeded"
grep -q 'ERROR:syntax error in object file.' make.log || fail "no syntax error shown: $(cat make.log)"
up_to_date_left app app.s19

# Data above the ROM size, which kestro writes into rom.dat alone: the
# word it starts in is named.
{ printf 'S1055001AB5AA4\n' && cat "$example"; } >app.s19
make KESTRO=bin/kestro >make.log 2>&1 && fail "make on data above the ROM size succeeded"
grep -qx 'data at 0x5000, above the 16 KB ROM' make.log || fail "the data above the ROM size is not named: $(cat make.log)"
up_to_date_left app app.s19

cp "$example" app.s19
(ulimit -f 64 && make KESTRO=bin/kestro >make.log 2>&1) && fail "make under ulimit -f 64 succeeded"
grep -q 'ERROR:file close error.' make.log || fail "no write error shown: $(cat make.log)"
up_to_date_left app app.s19

make KESTRO=bin/kestro >make.log 2>&1 || fail "make after the failed runs failed: $(cat make.log)"
[[ $(runs) == 'app ' ]] || fail "make after the failed runs did not run kestro once in app"
same_as_run app
same_as_run boot

finish "make recipe: ok"
