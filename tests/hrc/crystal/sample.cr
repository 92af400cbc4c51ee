# A greeter
class Greeter
  @[JSON::Field]
  @name : String

  def initialize(@name : String); end

  def greet(times = 2_i32)
    times.times { puts "Hello, #{@name}!" }
    :done
  end
end
Greeter.new("Ada").greet if true
