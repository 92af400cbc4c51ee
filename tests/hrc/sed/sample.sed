#!/bin/sed -f
# Tidy a changelog
s/[[:space:]]\+$//g
/^$/d
1,3 y/abc/ABC/
:again
/\\$/ { N; s/\\\n//; b again }
$a\
end
