# Greet the users
import strutils
#[ a block
   comment ]#
type Person = object
  name: string
  age: int

proc greet(p: Person): string {.inline.} =
  result = "Hello, " & p.name & '!'

let people = @[Person(name: "Ada", age: 36)]
for p in people:
  echo greet(p), r"C:\temp", 0x1F'u8
