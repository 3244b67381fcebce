#!/usr/bin/perl
# The manual page as one HTML file, for systems without man (the Windows
# archive): groff renders it for a terminal, as man does, and the text is
# kept as it is in a <pre>, with groff's overstruck bold and italic turned
# into <b> and <i>. Needs only groff's base tools (tbl, grotty) and perl.
#   perl man_to_html.pl GROFF PAGE OUTPUT TITLE
use strict;
use warnings;

my ($groff, $page, $output, $title) = @ARGV;
die "usage: man_to_html.pl GROFF PAGE OUTPUT TITLE\n" unless defined $title;
# -P-c: overstrikes rather than terminal escapes; 78 columns, as man has
# it on an 80-column terminal; no hyphens, so that any word can be searched for.
open(my $in, '-|', $groff, '-t', '-man', '-Tutf8', '-P-c', '-rLL=78n', '-rHY=0', $page)
  or die "man_to_html.pl: cannot run $groff: $!\n";
binmode $in, ':utf8';
my $text = do { local $/; <$in> };
close $in or die "man_to_html.pl: $groff failed on $page\n";

my %escape = ('&' => '&amp;', '<' => '&lt;', '>' => '&gt;');
my ($body, $open) = ('', '');
# c BS c is bold (after _ BS, bold italic: shown bold), _ BS c italic.
while ($text =~ /\G(?:(?:_\x08)?(.)\x08\1|_\x08(.)|(.))/gs) {
  my ($style, $char) = defined $1 ? ('b', $1) : defined $2 ? ('i', $2) : ('', $3);
  if ($style ne $open) {
    $body .= "</$open>" if $open;
    $body .= "<$style>" if $style;
    $open = $style;
  }
  $body .= $escape{$char} // $char;
}
$body .= "</$open>" if $open;

open(my $out, '>:utf8', "$output.tmp") or die "man_to_html.pl: $output.tmp: $!\n";
print $out "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
  "<title>$title</title>\n</head>\n<body>\n<pre>\n$body</pre>\n</body>\n</html>\n";
close $out or die "man_to_html.pl: $output.tmp: $!\n";
rename "$output.tmp", $output or die "man_to_html.pl: $output: $!\n";
