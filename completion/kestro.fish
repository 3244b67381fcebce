# fish completion for kestro (found as kestro.fish in a folder of
# $fish_complete_path, where cmake --install and the Debian package put it).
# kestro takes exactly two arguments: the input file, then one size option.

# The number of arguments before the one being completed.
function __kestro_arguments_before
    set -l words (commandline -opc)
    math (count $words) - 1
end

complete -c kestro -f
complete -c kestro -n 'test (__kestro_arguments_before) -eq 0' -F
complete -c kestro -n 'test (__kestro_arguments_before) -eq 1' -k \
    -a '-4 -8 -16 -32 -64'
