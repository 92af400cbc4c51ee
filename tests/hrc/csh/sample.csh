#!/bin/csh -f
# build all
set dirs = ( src lib )
setenv CC gcc
foreach d ($dirs)
    if ( -d $d ) then
        echo "building ${d}" ; make -C $d
    endif
end
exit 0
