// Code page 437 conversion for names and titles, over the same table APPLIER shows them with.
#include "mkupdate/cp437.h"

#include <cstdint>

#include "applier/platform/cp437_utf8.h"

namespace mkupdate {
namespace {

// Decodes one UTF-8 character at text[at] and moves past it; 0xFFFFFFFF when malformed.
char32_t decodeUtf8(std::string_view text, size_t &at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    if (extra < 0 || at + extra >= text.size()) return 0xFFFFFFFF;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFFFFFF;
    at += extra + 1;
    return c;
}

}  // namespace

std::optional<std::string> utf8ToCp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        size_t start = at;
        char32_t c = decodeUtf8(utf8, at);
        if (c == 0xFFFFFFFF || c < 0x20 || c == 0x7F) return std::nullopt;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        // The upper half of the code page, looked up by its UTF-8 form.
        std::string_view encoded = utf8.substr(start, at - start);
        int found = 0x80;
        while (found < 0x100 && encoded != applier::Cp437ToUtf8(static_cast<uint8_t>(found)))
            ++found;
        if (found == 0x100) return std::nullopt;
        out += static_cast<char>(found);
    }
    return out;
}

std::string cp437ToUtf8(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        const char *upper = applier::Cp437ToUtf8(static_cast<uint8_t>(ch));
        if (upper)
            out += upper;
        else
            out += ch;
    }
    return out;
}

}  // namespace mkupdate
