#!/usr/bin/env bash
# Facts that more than one file states must agree: the version (the CMake
# project's is the one home; the manual's footer is the manpage test's), the
# .deb path, the test command and the whole proof's, the folders the README
# says the install uses and the completion folders of the install and of the
# package.
# Usage: doc_facts_test.sh SOURCE_DIR VERSION BUILD_DIR
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh" || exit 1
source=$(realpath "$1") && version=$2 && build=$(realpath "$3") || exit 1
cd "$source" || exit 1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

documents=(README.md CONTRIBUTING.md bench/README.md examples/hdl/README.md doc/kestro.1)

# The version: the changelog's top entry, and every package file name.
top=$(sed -n '1s/^kestro (\([^)]*\)) .*/\1/p' packaging/changelog)
[[ $top == "$version" ]] || fail "packaging/changelog begins with version '$top', not $version"
while IFS= read -r name; do
  [[ $name == *"kestro_${version}_"* || $name == *"kestro-${version}-"* ]] ||
    fail "a document names $name, not version $version"
done < <(grep -ohE 'kestro[_-][0-9][^ `/]*\.(deb|zip)' "${documents[@]}" | sort -u)

# One .deb path: every document that names the package file names the same.
mapfile -t debs < <(grep -ohE '[^ `(]*kestro_[^ `]*\.deb' "${documents[@]}" | sed 's|^\./||' | sort -u)
((${#debs[@]} <= 1)) || fail "the documents name the package in ${#debs[@]} places: ${debs[*]}"
((${#debs[@]} >= 1)) || fail "no document names the .deb"

# The test command: the Quick start's second line, CONTRIBUTING's build and
# test command and the line .ci/run runs are one.
blocks() { python3 "$source/tests/doc_blocks.py" "$@"; }
command=$(blocks README.md --after '## Quick start' --fence sh --first | sed -n 2p)
[[ $command == *ctest* ]] || fail "the Quick start's second line is no test command: $command"
contributing=$(blocks CONTRIBUTING.md --after '## Build and test' --fence sh --first)
[[ $contributing == "$command" ]] ||
  fail "CONTRIBUTING's test command differs from the README's:"$'\n'"$contributing"$'\n'"$command"
grep -qxF -- "$command" .ci/run || fail ".ci/run does not run the README's test command as printed"
# The whole proof: the Quick start's next command, which .ci/run runs too,
# selects the label the test command leaves out, so each test runs in one.
proof=$(blocks README.md --after '## Quick start' --fence sh --holding='-L ' --first)
left_out=$(sed -n 's/.* -LE \([^ ]*\).*/\1/p' <<<"$command")
selected=$(sed -n 's/^ctest .* -L \([^ ]*\).*/\1/p' <<<"$proof")
[[ -n $left_out && $selected == "$left_out" ]] ||
  fail "the Quick start's whole proof ($proof) does not run the label its test command leaves out ($left_out)"
grep -qxF -- "$proof" .ci/run || fail ".ci/run does not run the README's whole proof as printed: $proof"

# The README's Install paragraph: every share/... it names is in the layout
# cmake --install makes (this build is configured as the README's is).
if grep -q '^KESTRO_DEBIAN:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "skipped the install layout: $build is the Debian package's build"
elif cmake --install "$build" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
  install=$(awk '/^## Install/ { on = 1; next } on && /^## / { exit } on' README.md)
  while IFS= read -r path; do
    [[ -e $scratch/prefix/$path ]] || fail "the README says the install makes $path; it does not"
  done < <(grep -oE '`(bin|share)/[^` ]*`' <<<"$install" | tr -d '`' | sort -u)
else
  fail "cmake --install $build failed: $(cat "$scratch/install.log")"
fi

# The completion folders: the README's for an install from source, and
# CONTRIBUTING's for the package, are the ones the builds of each kind use.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$2/CMakeCache.txt"; }
zsh_dir=$(cached KESTRO_ZSH_COMPLETIONDIR "$build")
fish_dir=$(cached KESTRO_FISH_COMPLETIONDIR "$build")
grep -qF "\`$zsh_dir\`" README.md || fail "the README does not name $zsh_dir, where zsh's completion goes"
grep -qF "\`$fish_dir\`" README.md || fail "the README does not name $fish_dir, where fish's completion goes"
if command -v dpkg-buildflags >/dev/null; then
  if cmake -S "$source" -B "$scratch/deb" -DKESTRO_DEBIAN=ON -DKESTRO_TESTS=OFF >"$scratch/deb.log" 2>&1; then
    for kind in ZSH FISH; do
      dir=$(cached "KESTRO_${kind}_COMPLETIONDIR" "$scratch/deb")
      packaged=$(awk '/^## Packaging/ { on = 1; next } on && /^## / { exit } on' CONTRIBUTING.md |
        grep -oE "\`/usr/$dir/[^\`/]+\`" | head -n 1)
      [[ -n $packaged ]] || fail "CONTRIBUTING's package files name nothing in /usr/$dir, the package's $kind folder"
    done
  else
    fail "a KESTRO_DEBIAN build does not configure: $(cat "$scratch/deb.log")"
  fi
else
  echo "skipped the package's completion folders: no dpkg-buildflags (Debian package dpkg-dev)"
fi

finish "documents agree: version $version, ${debs[0]}, one test command"
