/* REXX: list the largest files of a directory tree */
/* nested /* comments */ are allowed in REXX */
trace off
signal on novalue
parse arg dir limit .
if dir = '' then dir = '.'
if \datatype(limit, 'W') then limit = 10

call scan dir
say 'Largest' min(limit, count.0) 'of' count.0 "files under" dir
do i = 1 to min(limit, count.0)
  say right(count.i.size, 12) count.i.name
end
say 'Tab:' '09'x || 'bits:' '0100 0001'b 'ratio:' 2.5E-1
say "He said ""hi"" and left"
exit 0

/* Collects file names and sizes with the ls command. */
scan: procedure expose count.
  parse arg top
  count.0 = 0
  address system 'find' top '-type f -printf "%s %p\n"' with output stem lines.
  do n = 1 to lines.0
    parse var lines.n size name
    count.0 = count.0 + 1
    k = count.0
    count.k.size = size
    count.k.name = name
  end
  call sortsizes
  return

sortsizes:
  do i = 1 to count.0 - 1
    do j = i + 1 to count.0
      if count.j.size > count.i.size then do
        t.size = count.i.size; t.name = count.i.name
        count.i.size = count.j.size; count.i.name = count.j.name
        count.j.size = t.size; count.j.name = t.name
      end
    end
  end
  return

novalue:
  say 'Uninitialised variable in line' sigl':' sourceline(sigl)
  exit 1
