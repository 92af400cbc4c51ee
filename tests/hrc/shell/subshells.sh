#!/bin/sh
# "((" with its "))" on the line is arithmetic; without, two subshells.
if (( count > 1 )); then echo many; fi
status=$(
  ((gzip -cdfq -- "$file" 4>&-
    echo $? >&4) 3>&- | cat) 5<&0
)
# a comment after the subshells
(( count++ ))
echo "done $status"
