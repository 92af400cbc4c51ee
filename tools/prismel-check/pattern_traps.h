// Traps of the pattern dialect and of the markup that a pattern's text shows by itself: a "|"
// that joins single items where whole words were meant, and entities, which the markup does
// not know.
#pragma once

#include <string>
#include <string_view>

namespace prismel_check {

// Why a "|" of the pattern reaches less far than it seems to ("(MAILTO|SHELL)" is MAILT, then
// O or S, then HELL), or empty: a "|" between two letters or digits that have more of them
// right before and after.
std::string surprisingAlternation(std::string_view pattern);

// Why an entity in the pattern ("&lt;") does not stand for its character, or empty.
std::string entityInPattern(std::string_view pattern);

}  // namespace prismel_check
