// The colour word shared by the colour set, the engine and the shell: low half foreground, high
// half background; a half of 0xFFFF inherits from the enclosing colour, -1 means "no colour".
#pragma once

#include <cstdint>

namespace prismel {

using ColorValue = int32_t;

// The whole value -1: the rule or block has no colour of its own.
constexpr ColorValue NoColor = -1;

}  // namespace prismel
