// Traps that a pattern's text shows by itself (see pattern_traps.h).
#include "tools/prismel-check/pattern_traps.h"

#include <cctype>
#include <vector>

namespace prismel_check {
namespace {

// One item of a pattern as the trap needs it: a plain letter or digit, a "|", or anything
// else (an escape, a class, a group mark, an operator).
struct Item {
    enum Kind { Word, Bar, Other } kind;
    char ch;
};

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The items between the slashes; classes and counted repetitions count as one item each.
std::vector<Item> items(std::string_view pattern) {
    std::vector<Item> out;
    size_t first = pattern.find('/');
    size_t last = pattern.rfind('/');
    if (first == std::string_view::npos || last <= first) return out;
    for (size_t i = first + 1; i < last; ++i) {
        char c = pattern[i];
        if (c == '\\') {
            ++i;
            out.push_back({Item::Other, c});
        } else if (c == '[') {
            for (++i; i < last && pattern[i] != ']'; ++i)
                if (pattern[i] == '\\') ++i;
            out.push_back({Item::Other, c});
        } else if (c == '{') {
            while (i < last && pattern[i] != '}') ++i;
            out.push_back({Item::Other, c});
        } else if (c == '|') {
            out.push_back({Item::Bar, c});
        } else {
            out.push_back({isWordByte(c) ? Item::Word : Item::Other, c});
        }
    }
    return out;
}

}  // namespace

std::string surprisingAlternation(std::string_view pattern) {
    const std::vector<Item> list = items(pattern);
    for (size_t i = 2; i + 2 < list.size(); ++i) {
        if (list[i].kind != Item::Bar) continue;
        if (list[i - 1].kind == Item::Word && list[i - 2].kind == Item::Word &&
            list[i + 1].kind == Item::Word && list[i + 2].kind == Item::Word)
            return std::string("'|' in '") + std::string(pattern) + "' joins only '" +
                   list[i - 1].ch + "' and '" + list[i + 1].ch +
                   "' (it takes the one item on each side): write each alternative as a group, "
                   "(ab)|(cd)";
    }
    return {};
}

// A numeric character reference, "&#60;" or "&#x3c;", at the start of text; its length or 0. A
// pattern that matches such references in a document ("&#\\d+;") is not one itself.
size_t numericReference(std::string_view text) {
    if (!text.starts_with("&#")) return 0;
    size_t i = 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const size_t digits = i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                               (hex && std::isxdigit(static_cast<unsigned char>(text[i])))))
        ++i;
    return i > digits && i < text.size() && text[i] == ';' ? i + 1 : 0;
}

std::string entityInPattern(std::string_view pattern) {
    static const std::string_view named[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};
    for (size_t at = pattern.find('&'); at != std::string_view::npos;
         at = pattern.find('&', at + 1)) {
        std::string_view rest = pattern.substr(at);
        std::string_view entity;
        for (std::string_view n : named)
            if (rest.starts_with(n)) entity = n;
        if (entity.empty()) entity = rest.substr(0, numericReference(rest));
        if (entity.empty()) continue;
        return "'" + std::string(entity) + "' in '" + std::string(pattern) +
               "' is not an entity here (the markup has none): write the character itself, or "
               "an escape such as \\x3c";
    }
    return {};
}

}  // namespace prismel_check
