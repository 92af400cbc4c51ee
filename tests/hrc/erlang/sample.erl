%% A counter server
-module(counter).
-export([start/0, loop/1]).
-define(TIMEOUT, 5000).

start() -> spawn(fun() -> loop(0) end).

loop(N) ->
    receive
        {inc, From} -> From ! {ok, N + 1}, loop(N + 1);
        stop -> ok
    after ?TIMEOUT -> io:format("idle ~p~n", [N]), loop(N)
    end.
char() -> $a + 16#FF.
