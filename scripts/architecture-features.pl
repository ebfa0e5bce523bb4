#!/usr/bin/env perl
# The rule of the app model's features (scripts/check-architecture.sh, rule 5), read from the sources
# without a build:
#   perl scripts/architecture-features.pl --members HEADER...
#       prints each member function a `…Feature` class of the headers declares, one a line:
#       "<Class> <member> const|writer|static" (a writer is declared without `const`).
#   perl scripts/architecture-features.pl HEADER... -- SOURCE...
#       prints one line for each place where a source of one feature reaches into another:
#       "<file>:<line>: <message>". HEADER... are the features' headers (app/<folder>/<Name>Feature.h);
#       a feature is reached through its accessor (ScanFeature -> scan(), MapToolsFeature -> mapTools()).
# The headers are read as C++ is: comments and string literals are set aside, a declaration may run
# over several lines, take default arguments (`= {}`, `= Done{}`, `= std::nullopt`), attributes
# (`[[nodiscard]]`), a template head, `noexcept`, `override`, `= 0` or a trailing return type, and an
# inline body; nested types and data members are not operations.
use strict;
use warnings;

# The text with comments and string literals blanked (newlines kept, so offsets keep their lines).
sub strip_code {
    my ($text) = @_;
    $text =~ s{
        (R"([^(\s]{0,16})\(.*?\)\2")          # a raw string literal
      | ("(?:\\.|[^"\\\n])*")                 # a string literal
      | ((?<![0-9A-Fa-f])'(?:\\[^\n']{1,10}|[^'\\\n]{1,4})')   # a character literal (not 1'000)
      | (//[^\n]*)                            # a line comment
      | (/\*.*?\*/)                           # a block comment
    }{
        my $whole = $&;
        my $lines = ($whole =~ tr/\n//);
        (defined $3 || defined $1) ? '""' . ("\n" x $lines) : (defined $4 ? "'x'" : ' ' . ("\n" x $lines))
    }gsex;
    # Preprocessor lines (with their continuations).
    $text =~ s{^([ \t]*\#(?:[^\n]*\\\n)*[^\n]*)}{my $l = ($1 =~ tr/\n//); "\n" x $l}gme;
    return $text;
}

sub read_file {
    my ($file) = @_;
    open(my $in, '<', $file) or die "architecture-features: cannot read $file: $!\n";
    local $/;
    my $text = <$in>;
    close $in;
    return $text;
}

# The index just past the bracket that closes the one at $start ('(' '{' '[' '<').
sub skip_balanced {
    my ($text, $start) = @_;
    my $open = substr($text, $start, 1);
    my $close = {'(' => ')', '{' => '}', '[' => ']', '<' => '>'}->{$open};
    my $depth = 0;
    for (my $i = $start; $i < length $text; $i++) {
        my $c = substr($text, $i, 1);
        if ($c eq $open) { $depth++ }
        elsif ($c eq $close) { $depth--; return $i + 1 if $depth == 0 }
    }
    return length $text;
}

# The statements of a class body: each declaration as one string, bodies and nested types left out.
sub statements {
    my ($body) = @_;
    # Macros (Q_OBJECT, Q_PROPERTY(...), PARDLE_OBSERVED_PROPERTIES(...)) stand without a semicolon.
    $body =~ s/\b(?:Q_[A-Z_]+|[A-Z][A-Z0-9]*_[A-Z0-9_]+)\b(\s*(\((?:[^()]++|(?-1))*\)))?/ /g;
    my @found;
    my $statement = '';
    my $parens = 0;
    my $i = 0;
    while ($i < length $body) {
        my $c = substr($body, $i, 1);
        if ($c eq '(') { $parens++ }
        elsif ($c eq ')') { $parens-- }
        elsif ($c eq '{') {
            my $end = skip_balanced($body, $i);
            my $head = labels_off($statement);
            if ($parens > 0) {
                # A braced default argument: part of the declaration.
                $statement .= '{}';
            } elsif ($head =~ /^\s*(?:template\s*<.*>\s*)?(?:class|struct|union|enum)\b/s && $head !~ /\(/) {
                # A nested type: its members are not the feature's. Skip to the end of its declaration.
                $statement = '';
                my $semi = index($body, ';', $end);
                $end = $semi < 0 ? length $body : $semi + 1;
            } elsif (is_function_body($head)) {
                push @found, $head;
                $statement = '';
            } else {
                # A braced initialiser of a data member or of a base or member in a constructor's list.
                $statement .= '{}';
            }
            $i = $end;
            next;
        } elsif ($c eq ';' && $parens == 0) {
            push @found, labels_off($statement);
            $statement = '';
            $i++;
            next;
        }
        $statement .= $c;
        $i++;
    }
    return @found;
}

# The declaration without the access labels before it (`public:`, `signals:`, `public Q_SLOTS:`).
sub labels_off {
    my ($text) = @_;
    1 while $text =~ s/^\s*(?:public|protected|private|signals|slots|Q_SIGNALS|Q_SLOTS)(?:\s+(?:slots|Q_SLOTS))?\s*:(?!:)//s;
    return $text;
}

# Whether a `{` after this text opens a function's body: the text is a function's declarator (with
# its qualifiers), not a data member's name, and not within a constructor's initialiser list unless
# the list is complete (the brace follows a `)` or `}`).
sub is_function_body {
    my ($head) = @_;
    my $declarator = declarator($head) or return 0;
    my $trailing = $declarator->{trailing};
    return 1 if $trailing !~ /^\s*(?:noexcept\b\s*(?:\([^()]*\))?)?\s*:(?!:)/;
    # A constructor's initialiser list: the body follows a complete initialiser.
    return $head =~ /[)}]\s*$/;
}

# The function a declaration declares: {name, prefix, trailing}, or undef when it declares none.
sub declarator {
    my ($text) = @_;
    $text =~ s/\[\[(?:[^\[\]]++|\[(?:[^\[\]]++)*\])*\]\]/ /g;    # attributes
    $text =~ s/^\s*template\s*(<(?:[^<>]++|(?-1))*>)//s;          # a template head
    return undef if $text =~ /\b(?:operator|friend|using|typedef|static_assert)\b/;
    my $angles = 0;
    for (my $i = 0; $i < length $text; $i++) {
        my $c = substr($text, $i, 1);
        if ($c eq '<') { $angles++ }
        elsif ($c eq '>') { $angles-- if $angles > 0 }
        elsif ($c eq '=' || $c eq '{') { return undef if $angles == 0 }    # a data member's initialiser
        elsif ($c eq '(' && $angles == 0) {
            my $prefix = substr($text, 0, $i);
            return undef unless $prefix =~ /(~?[A-Za-z_]\w*)\s*$/;
            my $name = $1;
            my $before = substr($prefix, 0, length($prefix) - length($&));
            return undef if $name =~ /^(?:decltype|alignas|sizeof|noexcept|explicit)$/;
            # A member's name follows its type; nothing but the name stands in a constructor's.
            my $end = skip_balanced($text, $i);
            return {name => $name, prefix => $before, trailing => substr($text, $end)};
        }
    }
    return undef;
}

# Every member function declared in the `…Feature` classes of a header: [class, name, kind].
sub members {
    my ($file) = @_;
    my $text = strip_code(read_file($file));
    my @found;
    while ($text =~ /\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Z]\w*Feature)\b[^;{()]*\{/g) {
        my $class = $1;
        my $open = pos($text) - 1;
        my $end = skip_balanced($text, $open);
        my $body = substr($text, $open + 1, $end - $open - 2);
        pos($text) = $end;
        for my $statement (statements($body)) {
            my $declarator = declarator($statement) or next;
            my $name = $declarator->{name};
            next if $name eq $class || $name =~ /^~/;
            my $qualifiers = $declarator->{trailing};
            $qualifiers =~ s/(->|=|:).*//s;    # a trailing return type, `= 0`, a constructor's list
            my $kind = $declarator->{prefix} =~ /\bstatic\b/ ? 'static' : $qualifiers =~ /\bconst\b/ ? 'const' : 'writer';
            push @found, [$class, $name, $kind];
        }
    }
    return @found;
}

# The accessor of a feature: ScanFeature -> scan, MapToolsFeature -> mapTools.
sub accessor {
    my ($class) = @_;
    (my $stem = $class) =~ s/Feature$//;
    return lcfirst $stem;
}

sub line_of {
    my ($text, $offset) = @_;
    return 1 + (substr($text, 0, $offset) =~ tr/\n//);
}

# The arguments of the call whose `(` stands at $open, split at the top level.
sub arguments {
    my ($text, $open) = @_;
    my $end = skip_balanced($text, $open);
    my $inside = substr($text, $open + 1, $end - $open - 2);
    my @args;
    my ($depth, $current) = (0, '');
    for my $c (split //, $inside) {
        if ($c =~ /[({\[]/) { $depth++ }
        elsif ($c =~ /[)}\]]/) { $depth-- }
        if ($c eq ',' && $depth == 0) { push @args, $current; $current = ''; next }
        $current .= $c;
    }
    push @args, $current if $current =~ /\S/;
    s/^\s+|\s+$//g for @args;
    return @args;
}

if (@ARGV && $ARGV[0] eq '--members') {
    shift @ARGV;
    for my $file (@ARGV) { print join(' ', @$_), "\n" for members($file) }
    exit 0;
}

my (@headers, @sources);
my $into = \@headers;
for (@ARGV) { if ($_ eq '--') { $into = \@sources } else { push @$into, $_ } }

# Each feature's members: a writer is a member with no `const` declaration of its name (a const
# overload beside it serves the readers) and not static.
my (%writer, %const, %feature_of, %folder_feature, %header_of);
for my $header (@headers) {
    for (members($header)) {
        my ($class, $name, $kind) = @$_;
        my $accessor = accessor($class);
        $feature_of{$accessor} = $class;
        $header_of{$accessor} //= $header;
        if ($kind eq 'const') { $const{$accessor}{$name} = 1 }
        elsif ($kind eq 'writer') { $writer{$accessor}{$name} = 1 }
    }
    if ($header =~ m{^(.*)/([A-Z]\w*Feature)\.h$}) {
        $folder_feature{$1}{$2} = 1;
        $feature_of{accessor($2)} //= $2;
        $header_of{accessor($2)} //= $header;
    }
}
my $accessors = join '|', sort keys %feature_of;
exit 0 unless $accessors;

for my $file (@sources) {
    my $text = strip_code(read_file($file));
    # The feature the source belongs to: the one feature whose members it defines, or else the
    # feature of its folder (its views, presenters and services).
    my %defined = map { $_ => 1 } ($text =~ /^[^\s\/#][^(;]*?\b([A-Z]\w*Feature)::~?\w+\s*\(/mg);
    my @defined = sort grep { $feature_of{accessor($_)} } keys %defined;
    my $own;
    if (@defined == 1) { $own = $defined[0] }
    else {
        (my $folder = $file) =~ s{/[^/]*$}{};
        my @of_folder = keys %{$folder_feature{$folder} // {}};
        next unless @of_folder == 1;
        $own = $of_folder[0];
    }
    my $own_accessor = accessor($own);
    # The names that hold the whole model (`model_`, and each `AppCore&` the source declares).
    my %whole = (model_ => 1);
    $whole{$1} = 1 while $text =~ /\bAppCore\s*&\s*(\w+)/g;
    # A reference or pointer kept of another feature (`auto& scan = model_.scan();`) reaches it too;
    # a const one reaches its queries only.
    my %alias;
    while ($text =~ /(?<![\w:])(const\s+)?(?:auto|[A-Z]\w*Feature)\s*([&*])\s*(\w+)\s*=\s*&?\s*(?:\w+\s*(?:\.|->)\s*)?($accessors)\s*\(\s*\)\s*;/g) {
        $alias{$3} = $4 unless $1 || $4 eq $own_accessor;
    }
    # In the sources of a feature's own operations, a reference to another feature it is handed or
    # keeps (`ScanFeature& scan`, a member `ScanFeature& scan_` in its header) reaches it too. (Its
    # views take the features they show.)
    if (@defined == 1) {
        my $declared = $text . strip_code(read_file($header_of{$own_accessor}));
        while ($declared =~ /(?<![\w:])(const\s+)?([A-Z]\w*Feature)\s*[&*]\s*(\w+)\s*[,);=]/g) {
            my ($const, $class, $name) = ($1, $2, $3);
            next if $const || $class eq $own;
            my $used = accessor($class);
            $alias{$name} = $used if $feature_of{$used};
        }
    }
    my $aliases = join '|', map { quotemeta } sort keys %alias;
    $aliases = '(?!)' unless $aliases;
    while ($text =~ /(?:\b($accessors)\s*\(\s*\)|(?<![\w.>])($aliases)\b)\s*(?:\.|->)\s*(\w+)\s*(?:<[^;(){}<>]*>\s*)?\(/g) {
        my ($used, $member, $open) = ($1 // $alias{$2}, $3, pos($text) - 1);
        my $line = line_of($text, $-[0]);
        next if $used eq $own_accessor;
        if ($member eq 'environment') {
            my $after = substr($text, pos($text));
            next unless $after =~ /^\s*\)\s*(?:\.|->)\s*(\w+)\s*\(/;
            my $seam = $1;
            my $seam_open = pos($text) + $+[0] - 1;
            my @whole = grep { $whole{$_} } arguments($text, $seam_open);
            print "$file:$line: $own calls $used().environment().$seam, a seam of $feature_of{$used}",
              (@whole ? ", and hands it the whole model ($whole[0])" : ''),
              "; a feature does not reach into another's surroundings: the shell connects a signal of",
              " $own to what $feature_of{$used} does, or gives $own the narrow service it needs\n";
            next;
        }
        my $declared = $writer{$used}{$member} && !$const{$used}{$member};
        next unless $declared || $member =~ /^(?:set|mutate)[A-Z]/;
        print "$file:$line: $own calls $used().$member, which changes $feature_of{$used}",
          ($declared ? " ($member is declared without const in $header_of{$used})" : " (a set… or mutate…)"),
          "; emit a signal of $own (or return a result) and connect it to $feature_of{$used}::$member",
          " in the shell\n";
    }
    # A seam of the feature's own environment handed the whole model.
    while ($text =~ /\benvironment(?:_|\s*\(\s*\))\s*(?:\.|->)\s*(\w+)\s*\(/g) {
        my ($seam, $open, $start) = ($1, pos($text) - 1, $-[0]);
        my $before = substr($text, 0, $start);
        next if $before =~ /\b(?:$accessors)\s*\(\s*\)\s*(?:\.|->)\s*$/;    # another's: reported above
        next if $before =~ /\b\w+\s*(?:\.|->)\s*$/ && $before !~ /\b(?:this|$own_accessor\s*\(\s*\))\s*(?:\.|->)\s*$/;
        my @whole = grep { $whole{$_} } arguments($text, $open);
        next unless @whole;
        my $line = line_of($text, $start);
        print "$file:$line: $own hands the whole model ($whole[0]) to its own seam $seam;",
          " give the seam the values or the narrow service it needs, not AppCore\n";
    }
}
