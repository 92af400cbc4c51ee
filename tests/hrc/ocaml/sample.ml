(* Sum a list (* nested *) *)
let rec sum = function
  | [] -> 0
  | x :: rest -> x + sum rest

type shape = Circle of float | Square of float

let area s = match s with
  | Circle r -> 3.14 *. r *. r
  | Square a -> a *. a

let () = Printf.printf "%d %c\n" (sum [1; 2; 3]) 'x'
