#!/usr/bin/env fish
# kestro's fish completion as fish itself offers it (complete -C), loaded
# the way an installed one is found: from a folder of $fish_complete_path,
# when a command named kestro exists.
# Usage: completion_fish_test.fish FOLDER   (FOLDER holds kestro.fish)
set -l folder (realpath $argv[1]); or exit 1
test -f $folder/kestro.fish; or begin
    echo "FAIL: no kestro.fish in $folder"
    exit 1
end
set -g fish_complete_path $folder
function kestro
end

set -l scratch (mktemp -d); or exit 1
cd $scratch; or exit 1
touch a.s19 'b c.s19' prog.elf
mkdir sub
touch sub/x.s19

set -g failures 0
# check LINE EXPECTED...: what completing the end of LINE offers, in order
# (file names sorted), compared with EXPECTED.
function check
    set -l line $argv[1]
    set -l expected $argv[2..-1]
    set -l got (complete -C "$line" | string replace -r '\t.*' '')
    if test "$got" != "$expected"
        set -l want (string join ' | ' -- $expected)
        set -l have (string join ' | ' -- $got)
        printf 'FAIL: %s<TAB>\n  expected: %s\n  got:      %s\n' "$line" "$want" "$have"
        set -g failures (math $failures + 1)
    end
end

# First word: file names, those with spaces as one word, folders too.
check 'kestro ' a.s19 'b c.s19' prog.elf sub/
check 'kestro a' a.s19
check 'kestro b' 'b c.s19'
check 'kestro sub/' sub/x.s19
check 'kestro -'
check 'kestro missing'
# Second word: the five size options in numeric order and nothing else.
check 'kestro a.s19 ' -4 -8 -16 -32 -64
check 'kestro a.s19 -' -4 -8 -16 -32 -64
check 'kestro a.s19 -1' -16
check 'kestro a.s19 -6' -64
check 'kestro "b c.s19" -3' -32
check 'kestro b\ c.s19 -4' -4
check 'kestro a.s19 s'
check 'kestro a.s19 a.s'
# There is no third argument.
check 'kestro a.s19 -4 '
check 'kestro a.s19 -4 a'
check 'kestro a.s19 -4 -'

# Where fish looks by default, which the README's install advice relies
# on: vendor_completions.d below each folder of XDG_DATA_DIRS, and with
# that unset, /etc/fish/completions but nothing below /usr/local.
set -l unset (env -u XDG_DATA_DIRS HOME=$scratch fish -c 'printf "%s\n" $fish_complete_path')
set -l set (env XDG_DATA_DIRS=/usr/local/share:/usr/share HOME=$scratch fish -c 'printf "%s\n" $fish_complete_path')
if not contains /etc/fish/completions $unset; or string match -q '/usr/local/*' $unset
    printf 'FAIL: without XDG_DATA_DIRS fish looks in: %s\n' "$unset"
    set -g failures (math $failures + 1)
end
if not contains /usr/local/share/fish/vendor_completions.d $set
    printf 'FAIL: with XDG_DATA_DIRS=/usr/local/share:/usr/share fish looks in: %s\n' "$set"
    set -g failures (math $failures + 1)
end

cd /
rm -rf $scratch
test $failures -eq 0; and echo "fish completion: ok"
test $failures -eq 0
