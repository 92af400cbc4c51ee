#!/usr/bin/perl
# Count words in the files named on the command line.
use strict;
use warnings;
use Getopt::Long qw(GetOptions);

our $VERSION = '0.32';
my %opt = (min => 1, limit => 0x10, mask => 0b1111, rate => 1.5e-3);
GetOptions(\%opt, 'min=i', 'limit=i') or die "usage: $0 [--min N] FILE...\n";

my (%count, @order);
for my $file (@ARGV) {
    open(my $fh, '<', $file) or die "cannot open $file: $!";
    while (my $line = <$fh>) {
        chomp $line;
        next if $line =~ /^\s*(#|$)/;    # skip comments and blank lines
        $line =~ s/[[:punct:]]+/ /g;
        $line =~ tr/A-Z/a-z/;
        for my $word (split /\s+/, $line) {
            push @order, $word unless $count{$word}++;
        }
    }
    close $fh;
}

my @long = grep { length($_) > $opt{min} } @order;
my $re = qr{^(?:the|a|an)$}i;
my @words = qw(alpha beta gamma);
printf "%-20s %5d\n", $_, $count{$_} for sort { $count{$b} <=> $count{$a} } @long;
print "last index: $#order, first: $order[0], opts: @{[ %opt ]}\n";
print 'single quoted, no $interpolation\n', "\n";
print STDERR q{braces {nest} here}, qq<angle $words[1]>, "\n";

my $report = <<"END";
Words: ${\ scalar @order}
Version: $VERSION
END
my $raw = <<'RAW';
Nothing $here is @interpolated.
RAW
print $report, $raw, v5.36.0 ge $^V ? "old\n" : "new\n";

sub total {
    my ($hash) = @_;
    my $sum = 0;
    $sum += $_ for values %$hash;
    return $sum;
}

__END__

=head1 NAME

sample.pl - count words

=cut
