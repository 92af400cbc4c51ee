// How one character of a line is shown: printable text as it is, a tab as blanks up to the next
// tab stop, control bytes in caret form (^A, ^?), and bytes that are not part of valid UTF-8 as
// \xNN, so that binary files show every byte and never send control codes to a terminal.
// The renderers and the viewer share this, so every form of output lays a line out alike.
#ifndef KESTREL_GLYPHS_H
#define KESTREL_GLYPHS_H

#include <cstddef>
#include <string_view>

namespace kestrel {

inline constexpr int kMaxTab = 64;

struct Glyph {
    std::string_view shown;  // the text to show (into the line, a static table or scratch)
    int bytes;               // bytes of the line it stands for
    int width;               // screen columns it takes
};

// Length of the valid UTF-8 sequence at text[i] (2 to 4), or 0.
inline int utf8Length(std::string_view text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    int n = c >= 0xF0 ? (c <= 0xF4 ? 4 : 0) : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + static_cast<size_t>(n) > text.size()) return 0;
    for (int k = 1; k < n; ++k) {
        if ((byte(i + static_cast<size_t>(k)) & 0xC0) != 0x80) return 0;
    }
    unsigned char second = byte(i + 1);
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not valid.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return n;
}

// The glyph of the character at text[i], shown at screen column `column` with tab width `tab`.
// scratch holds the caret and hex forms and must outlive the use of the result.
inline Glyph glyphAt(std::string_view text, size_t i, long column, int tab, char (&scratch)[5]) {
    static constexpr char kBlanks[kMaxTab + 1] =
        "                                                                ";
    static constexpr char kHex[] = "0123456789abcdef";
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) return {text.substr(i, 1), 1, 1};
    if (c == '\t') {
        int width = tab - static_cast<int>(column % tab);
        return {std::string_view(kBlanks, static_cast<size_t>(width)), 1, width};
    }
    if (c < 0x20 || c == 0x7F) {
        scratch[0] = '^';
        scratch[1] = static_cast<char>(c ^ 0x40);
        return {std::string_view(scratch, 2), 1, 2};
    }
    int n = utf8Length(text, i);
    if (n > 0) return {text.substr(i, static_cast<size_t>(n)), n, 1};
    scratch[0] = '\\';
    scratch[1] = 'x';
    scratch[2] = kHex[c >> 4];
    scratch[3] = kHex[c & 15];
    return {std::string_view(scratch, 4), 1, 4};
}

}  // namespace kestrel

#endif
