#!/usr/bin/tclsh
# Count words in a file
proc count {file} {
    set f [open $file r]
    set n 0
    while {[gets $f line] >= 0} { incr n [llength $line] }
    close $f ; # done
    return $n
}
puts "words: [count $::argv0] in ${::argv0}\n"
