// Code page 437, the character set of names and titles inside update files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mkupdate {

// The code page 437 bytes of a UTF-8 text, or nothing when the text is not valid UTF-8 or holds a
// character that code page 437 cannot show. Control characters (below 0x20 and 0x7F) are refused
// too: they have no place in names or titles.
std::optional<std::string> utf8ToCp437(std::string_view utf8);

// The UTF-8 form of code page 437 bytes (for showing names and titles).
std::string cp437ToUtf8(std::string_view cp437);

}  // namespace mkupdate
