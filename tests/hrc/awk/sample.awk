#!/usr/bin/awk -f
# Sum the sizes per owner
BEGIN { FS = ":"; total = 0 }
$3 >= 1000 && /bash$/ { users[$1]++; total += length($0) }
END {
    for (u in users) printf "%-10s %d\n", u, users[u]
    print "total:", total, NR
}
