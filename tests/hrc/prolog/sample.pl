% Family relations
:- module(family, [parent/2]).
parent(tom, bob).
parent(bob, 'Ann Lee').
ancestor(X, Y) :- parent(X, Y).
ancestor(X, Y) :- parent(X, Z), ancestor(Z, Y).
/* count */
len([], 0).
len([_|T], N) :- len(T, M), N is M + 1.
?- ancestor(tom, Who), format("~w~n", [Who]).
