#!/usr/bin/perl
# Peer of bench/table_report for RTF: the same table written with RTF::Writer,
# one bordered table row per record, for the side-by-side timing of the RTF
# writer.
#
# Usage: table_report_peer_rtf.pl ROWS OUT.rtf
#
# ROWS rows of ("Line k", "Row k" centred, k right-aligned) in columns of 267,
# 133 and 133 pixels (4005, 1995 and 1995 twips) on A4 paper with one-inch
# margins. Prints one line with the rows and the seconds.
use strict;
use warnings;
use RTF::Writer;
use Time::HiRes qw(time);

if (@ARGV != 2) {
  print STDERR "usage: table_report_peer_rtf.pl ROWS OUT.rtf\n";
  exit 2;
}
my ($rows, $out) = @ARGV;
my $start = time;
my $rtf = RTF::Writer->new_to_file($out);
$rtf->prolog(fonts => ['Arial']);
$rtf->print(\'\paperw11906\paperh16838\margl1440\margr1440\margt1440\margb1440');
my $row = RTF::Writer::TableRowDecl->new(
  widths  => [4005, 1995, 1995],
  borders => 'all',
  align   => 'W C E',
);
for my $k (1 .. $rows) {
  $rtf->row($row, "Line $k", "Row $k", "$k");
}
$rtf->close;
printf "peer rows=%d seconds=%.3f\n", $rows, time - $start;
