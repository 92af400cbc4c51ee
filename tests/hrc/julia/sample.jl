# Fibonacci numbers
#= a block
   comment =#
function fib(n::Int)::Int
    n < 2 && return n
    return fib(n - 1) + fib(n - 2)
end
const N = 30
@time result = fib(N)
println("fib($N) = $(result)", '\n')
x = [1.5, 2e3, 0x1f]
