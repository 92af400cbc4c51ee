{-# LANGUAGE ScopedTypeVariables #-}
{- |
Module      : WordFreq
Description : Count words, {- nested comment -} still a comment.
-}
module Main (main) where

import qualified Data.Map.Strict as Map
import Data.Char (isAlpha, toLower)
import Data.List (sortBy)
import Data.Ord (comparing, Down (..))
import System.Environment (getArgs)

-- | A word and how often it occurs.
data Entry = Entry
  { entryWord  :: !String
  , entryCount :: {-# UNPACK #-} !Int
  } deriving (Show, Eq)

newtype Limit = Limit Int

-- The cut-off, in hexadecimal, octal and binary too.
defaultLimit, maskHex, maskOct, maskBin :: Int
defaultLimit = 10
maskHex = 0xFF
maskOct = 0o17
maskBin = 0b1010

ratio :: Double
ratio = 1.5e-2 * 1_000

countWords :: String -> Map.Map String Int
countWords = foldr bump Map.empty . words . map normal
  where
    normal c
      | isAlpha c = toLower c
      | otherwise = ' '
    bump w = Map.insertWith (+) w 1

topEntries :: Limit -> Map.Map String Int -> [Entry]
topEntries (Limit n) m =
  take n . sortBy (comparing (Down . entryCount)) $
    [Entry w c | (w, c) <- Map.toList m, c > 0]

render :: Entry -> String
render (Entry w c) = w ++ "\t" ++ show c ++ ['\n', '\'', 'x']

main :: IO ()
main = do
  args <- getArgs
  let limit = case args of
        [] -> Limit defaultLimit
        (x : _) -> Limit (read x)
  text <- getContents
  mapM_ (putStr . render) (topEntries limit (countWords text))
  let x' = ratio `max` 0.5
  print (x', maskHex .&&. maskOct, maskBin, "done \"quoted\" \x41\&1")
  where
    a .&&. b = a + b
