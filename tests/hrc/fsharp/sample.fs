// Shapes
module Shapes
(* a block comment *)
[<Literal>]
let Pi = 3.14159

type Shape =
    | Circle of radius: float
    | Square of side: float

let area shape =
    match shape with
    | Circle r -> Pi * r * r
    | Square s -> s * s
printfn "%f %s" (area (Circle 2.0)) @"C:\temp"
