// SGR sequences and overstrike taken out of a line (see styled_line.h).
#include "kestrel/styled_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "kestrel/glyphs.h"

namespace kestrel {
namespace {

// Takes SGR sequences and overstrike out of a raw line, leaving plain text with a style and a raw
// offset for each byte. decodeStyledLine walks the line from left to right with one running style,
// which applySgr changes at an SGR sequence; an overstruck character gets a changed copy, so its
// bold or underline ends with it. The style starts plain in each call, so colour does not carry
// over from one line to the next.
std::vector<int> numbersOf(std::string_view parameters) {
    std::vector<int> numbers;
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(parameters.find_first_of(";:", at), parameters.size());
        // Stays 0 when there are no digits to read or the number overflows, so an empty parameter
        // counts as 0: "" gives {0}, "1;;31" gives {1, 0, 31}.
        int value = 0;
        std::from_chars(parameters.data() + at, parameters.data() + end, value);
        numbers.push_back(value);
        if (end >= parameters.size()) break;
        at = end + 1;
    }
    return numbers;
}

// The length of the CSI sequence at raw[i] ("ESC [" parameters, then a final byte), or 0.
size_t csiLength(std::string_view raw, size_t i) {
    if (i + 1 >= raw.size() || raw[i + 1] != '[') return 0;
    for (size_t k = i + 2; k < raw.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(raw[k]);
        // The length counts ESC, "[" and the final byte: "ESC[1;31m" gives 7.
        if (c >= 0x40 && c <= 0x7E) return k - i + 1;
        if (c < 0x20 || c > 0x3F) return 0;
    }
    return 0;
}

// The bytes of the character at raw[i]: a whole UTF-8 sequence, else one byte.
size_t characterLength(std::string_view raw, size_t i) {
    const int n = utf8Length(raw, i);
    // At least 1, so that the loops of decodeStyledLine move on even where utf8Length finds no
    // sequence.
    return n > 0 ? static_cast<size_t>(n) : 1;
}

}  // namespace

int16_t nearestCubeColor(int r, int g, int b) {
    // The cuts lie midway between the cube's levels 0, 95, 135, 175, 215 and 255; the cap at 5 is
    // for SGR parameters above 255, which applySgr passes on as they are.
    auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : std::min(5, (v - 35) / 40); };
    // 255, 135, 0 has the levels 5, 2, 0: 16 + 180 + 12 + 0 = 208.
    return static_cast<int16_t>(16 + 36 * level(r) + 6 * level(g) + level(b));
}

void applySgr(std::string_view parameters, TextStyle& style) {
    const std::vector<int> n = numbersOf(parameters);
    // Codes take effect in order, so "0;1" clears the style and then sets bold; a code not listed
    // here changes nothing.
    for (size_t k = 0; k < n.size(); ++k) {
        const int code = n[k];
        if (code == 0)
            style = TextStyle{};
        else if (code == 1)
            style.bold = true;
        else if (code == 2)
            style.dim = true;
        else if (code == 3)
            style.italic = true;
        else if (code == 4)
            style.underline = true;
        else if (code == 7)
            style.reverse = true;
        else if (code == 22)
            style.bold = style.dim = false;
        else if (code == 23)
            style.italic = false;
        else if (code == 24)
            style.underline = false;
        else if (code == 27)
            style.reverse = false;
        else if (code >= 30 && code <= 37)
            style.foreground = static_cast<int16_t>(code - 30);
        else if (code == 39)
            style.foreground = kDefaultColor;
        else if (code >= 40 && code <= 47)
            style.background = static_cast<int16_t>(code - 40);
        else if (code == 49)
            style.background = kDefaultColor;
        else if (code >= 90 && code <= 97)
            style.foreground = static_cast<int16_t>(code - 90 + 8);
        else if (code >= 100 && code <= 107)
            style.background = static_cast<int16_t>(code - 100 + 8);
        else if (code == 38 || code == 48) {
            int16_t& target = code == 38 ? style.foreground : style.background;
            if (k + 2 < n.size() && n[k + 1] == 5) {
                target = static_cast<int16_t>(n[k + 2] & 255);
                // Steps over the arguments, which would otherwise be read as codes: the 1 of
                // "38;5;1" would set bold.
                k += 2;
            } else if (k + 4 < n.size() && n[k + 1] == 2) {
                target = nearestCubeColor(n[k + 2], n[k + 3], n[k + 4]);
                k += 4;
            }
        }
    }
}

bool hasTerminalMarkup(std::string_view raw) {
    return std::memchr(raw.data(), '\x1b', raw.size()) != nullptr ||
           std::memchr(raw.data(), '\b', raw.size()) != nullptr;
}

StyledLine decodeStyledLine(std::string_view raw) {
    StyledLine line;
    line.text.reserve(raw.size());
    TextStyle style;
    // Text, styles and rawColumns grow here by the same count, which keeps them parallel byte for
    // byte.
    auto put = [&](size_t from, size_t count, const TextStyle& with) {
        line.text.append(raw.substr(from, count));
        line.styles.insert(line.styles.end(), count, with);
        for (size_t k = 0; k < count; ++k)
            line.rawColumns.push_back(static_cast<uint32_t>(from + k));
    };
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] == '\x1b') {
            // Only a sequence that ends in "m" is taken out; with another the ESC goes on as an
            // ordinary character and the rest follows as text.
            if (const size_t length = csiLength(raw, i); length > 0 && raw[i + length - 1] == 'm') {
                // Length less 3 drops ESC, "[" and "m"; "ESC[m" leaves "", which resets the style.
                applySgr(raw.substr(i + 2, length - 3), style);
                i += length;
                continue;
            }
        }
        const size_t length = characterLength(raw, i);
        // Overstrike: a character, a backspace and a character; "_" under it underlines it,
        // the same one twice makes it bold. Runs of them (man's bold underline) add up.
        if (i + length < raw.size() && raw[i + length] == '\b' && i + length + 1 < raw.size()) {
            const size_t second = i + length + 1;
            const size_t secondLength = characterLength(raw, second);
            TextStyle struck = style;
            const std::string_view first = raw.substr(i, length);
            const std::string_view shown = raw.substr(second, secondLength);
            size_t take = second;
            size_t takeLength = secondLength;
            if (first == "_" && shown != "_") {
                struck.underline = true;
            } else if (shown == "_" && first != "_") {
                struck.underline = true;
                // "X BS _" keeps the X, not the underscore that came last.
                take = i;
                takeLength = length;
            } else {
                // Reached by two different characters as well as by equal ones, the second being
                // shown; "_ BS _" is a bold underscore.
                struck.bold = true;
            }
            // Further "BS X" on the same character (bold and underlined: _ BS X BS X).
            size_t next = second + secondLength;
            while (next + 1 < raw.size() && raw[next] == '\b') {
                const size_t more = characterLength(raw, next + 1);
                const std::string_view again = raw.substr(next + 1, more);
                if (again == "_")
                    struck.underline = true;
                else
                    struck.bold = true;
                if (again != "_") {
                    // The newest copy is the one kept, so rawColumns points at it: in "_ BS X BS
                    // X" at offset 4, not 2.
                    take = next + 1;
                    takeLength = more;
                }
                next += 1 + more;
            }
            put(take, takeLength, struck);
            i = next;
            continue;
        }
        put(i, length, style);
        i += length;
    }
    return line;
}

}  // namespace kestrel
