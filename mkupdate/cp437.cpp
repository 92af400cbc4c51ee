// Code page 437 conversion for names and titles, over the same table APPLIER shows them with.
#include "mkupdate/cp437.h"

#include <cstdint>

#include "applier/platform/cp437_utf8.h"

namespace mkupdate {

// Converts text one character at a time in both directions: towards code page 437 a single refused
// character rejects the whole text, while the way back takes every byte.
std::optional<std::string> utf8ToCp437(std::string_view utf8) {
    std::string out;
    // Enough for any result, as each output byte uses up at least one input byte.
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        uint8_t byte;
        uint32_t used;
        if (!applier::Utf8CharToCp437(utf8.data() + at, static_cast<uint32_t>(utf8.size() - at),
                                      &byte, &used) ||
            byte < 0x20 || byte == 0x7F)
            return std::nullopt;
        out += static_cast<char>(byte);
        at += used;
    }
    return out;
}

std::string cp437ToUtf8(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const char *upper = applier::Cp437ToUtf8(static_cast<uint8_t>(ch));
        // Null means the table gives no string for this byte, which then passes through unchanged.
        if (upper)
            out += upper;
        else
            out += ch;
    }
    return out;
}

}  // namespace mkupdate
