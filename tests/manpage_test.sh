#!/usr/bin/env bash
# The manual page as man renders it for a UTF-8 terminal: no warnings at 80
# and 60 columns, no line wider than 80 columns at 80, no message of the tool
# hyphenated across two lines at either width (a reader copies them into
# grep), and the footer names the version being built; and the HTML manual
# made from it, where mandoc is installed.
# Usage: manpage_test.sh MANPAGE VERSION   (exit 77: man is not installed)
set -uo pipefail
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/failures.sh" || exit 1
page=$1
version=$2
command -v man >/dev/null || {
  echo "man is not installed (Debian package man-db)"
  exit 77
}


render() { # render WIDTH [man options...]
  local width=$1
  shift
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=$width man -E UTF-8 "$@" -l "$page"
}

for width in 80 60; do
  warnings=$(render "$width" --warnings 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "warnings at MANWIDTH=$width:"$'\n'"$warnings"
done

# The messages as the tool prints them ("ERROR:cant open" covers every file).
messages=('argument error bye!' 'ERROR:cant open' 'ERROR:syntax error in object file.'
  'ERROR:rom address out of range.' 'ERROR:file close error.')
for width in 80 60; do
  # groff hyphenates with U+2010 at a line end. Each such break becomes a
  # marker, other white space one space; a message with a marker inside or
  # at either end was hyphenated.
  broken=$(render "$width" 2>/dev/null | MESSAGES=$(printf '%s\n' "${messages[@]}") perl -CSD -0777 -ne '
    s/\x{2010}\n\s*/\x01/g;
    s/\s+/ /g;
    for my $message (split /\n/, $ENV{MESSAGES}) {
      my $pattern = join "\x01?", "", (map { quotemeta } split //, $message), "";
      while (/($pattern)/g) {
        my $seen = $1;
        print $seen =~ s/\x01/\x{2010}/gr, "\n" if $seen =~ /\x01/;
      }
    }')
  [[ -z $broken ]] || fail "messages hyphenated at MANWIDTH=$width:"$'\n'"$broken"
done

text=$(render 80 2>/dev/null) || fail "man cannot render $page"
wide=$(LC_ALL=C.UTF-8 grep -nE '^.{81,}' <<<"$text")
[[ -z $wide ]] || fail "lines wider than 80 columns at MANWIDTH=80:"$'\n'"$wide"

footer=$(tail -n 1 <<<"$text")
[[ $footer =~ ^kestro\ ([^ ]+)\  ]] && [[ ${BASH_REMATCH[1]} == "$version" ]] ||
  fail "the footer does not name kestro $version: $footer"

# The HTML manual of the Windows archive, made as its build makes it: its
# examples are the page's, a transcript's commands in blocks that copy and
# run (tests/html_manual.py).
if command -v mandoc >/dev/null && command -v python3 >/dev/null; then
  here=$(dirname "${BASH_SOURCE[0]}")
  html=$(mktemp --suffix=.html)
  if cmake -DMANDOC="$(command -v mandoc)" -DPAGE="$page" -DOUTPUT="$html" \
    -P "$here/../cmake/man_to_html.cmake" >/dev/null; then
    python3 "$here/html_manual.py" "$html" "$page" || fail "the HTML manual is not the page's"
  else
    fail "cmake/man_to_html.cmake cannot make the HTML manual"
  fi
  rm -f "$html"
else
  echo "skipped the HTML manual: no mandoc (Debian package mandoc) or no python3"
fi

finish "manual page: ok"
