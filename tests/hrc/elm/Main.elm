module Main exposing (main)
-- The counter
import Html exposing (Html, text)
{- a block {- nested -} -}
type Msg = Increment | Decrement

update : Msg -> Int -> Int
update msg model =
    case msg of
        Increment -> model + 1
        Decrement -> model - 1

main = text ("count: " ++ String.fromInt 42 ++ String.fromChar 'x')
