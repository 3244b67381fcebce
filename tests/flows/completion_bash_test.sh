#!/usr/bin/env bash
# The bash completion of kestro, called the way bash's programmable
# completion calls it: the function that `complete -p kestro` names, with
# COMP_WORDS, COMP_CWORD, COMP_LINE and COMP_POINT set and the command, the
# current and the previous word as arguments.
# Usage: completion_bash_test.sh COMPLETION_FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../failures.sh" || exit 1
completion=$(realpath "$1") || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch a.s19 'b c.s19' prog.elf
mkdir sub && touch sub/x.s19

# shellcheck source=/dev/null
source "$completion" || exit 1
compspec=$(complete -p kestro) || {
  echo "FAIL: $completion registers no completion for kestro"
  exit 1
}
[[ $compspec =~ -F\ ([^ ]+) ]] || {
  echo "FAIL: no completion function in: $compspec"
  exit 1
}
function=${BASH_REMATCH[1]}

# check EXPECTED WORD...: completes the last WORD of the command line
# "kestro WORD..." (an empty last word is the position after a space) and
# compares the offers, one per line in any order, with EXPECTED.
# With order=kept, the offers must come in EXPECTED's order.
order=any
check() {
  local expected=$1
  shift
  local -a COMP_WORDS=(kestro "$@") COMPREPLY=()
  local COMP_CWORD=$#
  local COMP_LINE="kestro $*"
  local COMP_POINT=${#COMP_LINE}
  "$function" kestro "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  local sort=(env LC_ALL=C sort)
  [[ $order == kept ]] && sort=(cat)
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | "${sort[@]}")
  expected=$(printf '%s' "$expected" | sed '/^$/d' | "${sort[@]}")
  if [[ $got != "$expected" ]]; then
    fail "kestro $* <TAB>"$'\n'"  expected: ${expected//$'\n'/ | }"$'\n'"  got:      ${got//$'\n'/ | }"
  fi
}

options=$'-4\n-8\n-16\n-32\n-64'
# First word: file names, those with spaces as one word, folders too.
check $'a.s19\nb c.s19\nprog.elf\nsub' ''
check 'a.s19' a
check 'b c.s19' b
check 'sub/x.s19' sub/
check '' -
check '' missing
# Second word: the five size options and nothing else.
check "$options" a.s19 ''
check "$options" a.s19 -
check '-16' a.s19 -1
check '-64' a.s19 -6
check '-4' a.s19 -4
check '' a.s19 s
check '' a.s19 a.s
# The sizes in numeric order (the completion keeps bash from sorting them).
order=kept check "$options" a.s19 ''
# There is no third argument.
check '' a.s19 -4 ''
check '' a.s19 -4 a

finish "completion: ok"
