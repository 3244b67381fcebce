#!/usr/bin/env zsh
# kestro's zsh completion through zle itself: an interactive zsh on a
# pseudo-terminal (zpty) loads it with compinit from a folder of $fpath, as
# an installed _kestro is found, and is sent command lines with TAB keys in
# them; a shell function named kestro logs the arguments each completed
# line ran with. Menu completion is on, so each further TAB puts the next
# offer on the line, in the order the completion gives them.
# Usage: completion_zsh_test.zsh FOLDER   (FOLDER holds _kestro)
zmodload zsh/zpty zsh/zselect || exit 1
folder=${1:A}
[[ -f $folder/_kestro ]] || { print "FAIL: no _kestro in $folder"; exit 1 }
scratch=$(mktemp -d) || exit 1
mkdir $scratch/files && cd $scratch/files || exit 1
touch blink.s19 'b c.s19' prog.elf && mkdir sub && touch sub/x.s19

# Keys typed, then the arguments (joined by |) the line ran kestro with.
cases=(
  $'kestro su\t'              'sub'         # a folder
  $'kestro bl\t'              'blink.s19'
  $'kestro b\\ \t'            'b c.s19'
  $'kestro su\tx\t'           'sub/x.s19'
  $'kestro -\t'               '-'
  $'kestro blink.s19 \t'      'blink.s19|-4'
  $'kestro blink.s19 \t\t'    'blink.s19|-8'
  $'kestro blink.s19 \t\t\t'  'blink.s19|-16'
  $'kestro blink.s19 \t\t\t\t' 'blink.s19|-32'
  $'kestro blink.s19 \t\t\t\t\t' 'blink.s19|-64'
  $'kestro blink.s19 \t\t\t\t\t\t' 'blink.s19|-4'  # five offers
  $'kestro blink.s19 -3\t'    'blink.s19|-32'
  $'kestro b\\ c.s19 -6\t'    'b c.s19|-64'
  $'kestro blink.s19 s\t'     'blink.s19|s'
  $'kestro blink.s19 -4 \t'   'blink.s19|-4'
  $'kestro blink.s19 -4 b\t'  'blink.s19|-4|b'
)

log=$scratch/args.log
: >$log
zpty shell env -i PATH=$PATH HOME=$scratch TERM=dumb zsh -f -i || exit 1
# Only now: zpty's forked copy of this shell would run the trap as it ends.
trap 'rm -rf $scratch' EXIT
zpty -w shell "PS1='\$ '; fpath=(${(q)folder} \$fpath)"
zpty -w shell 'autoload -Uz compinit && compinit -u -D && setopt menu_complete'
zpty -w shell "kestro() { print -r -- \"\${(j:|:)@}\" >>${(q)log} }"
for typed expected in $cases; do
  zpty -w -n shell "$typed"$'\n'
done
zpty -w shell 'exit'
# Everything the shell writes, until it exits; the deadline turns a hang
# into a failure.
output=
deadline=$(( SECONDS + 30 ))
while (( SECONDS < deadline )); do
  if zpty -rt shell line; then
    output+=$line
  elif zpty -t shell; then
    zselect -t 5  # 50 ms
  else
    break
  fi
done
failures=0
if zpty -t shell; then
  print "FAIL: the shell did not exit"
  (( failures++ ))
fi
zpty -d shell

runs=("${(@f)$(<$log)}")
index=1
for typed expected in $cases; do
  if [[ ${runs[index]-(none)} != $expected ]]; then
    print -r -- "FAIL: ${(V)typed} ran kestro with ${runs[index]-(nothing)}, expected $expected"
    (( failures++ ))
  fi
  (( index++ ))
done
if (( failures )); then
  print -r -- "terminal output:"$'\n'"$output"
  exit 1
fi
print "zsh completion: ok"
