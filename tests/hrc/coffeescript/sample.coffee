# A greeter
### block
comment ###
class Greeter
  constructor: (@name) ->
  greet: (times = 2) ->
    console.log "Hello, #{@name}!" for i in [1..times]
    return yes unless @name is 'nobody'

pattern = /^\w+$/i
new Greeter('Ada').greet 0x10
