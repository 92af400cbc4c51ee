// How one character of a line is shown: printable text as it is, a tab as blanks up to the next
// tab stop, control bytes in caret form (^A, ^?), the C1 controls written as UTF-8 (U+0080 to
// U+009F, which terminals obey as escapes) as <U+009B>, and bytes that are not part of valid
// UTF-8 as \xNN, so that binary files show every byte and never send control codes to a
// terminal. Wide characters take two screen columns and combining ones none.
// The renderers and the viewer share this, so every form of output lays a line out alike.
#ifndef KESTREL_GLYPHS_H
#define KESTREL_GLYPHS_H

#include <cstddef>
#include <string_view>

namespace kestrel {

inline constexpr int kMaxTab = 64;

// Screen columns of a code point: 0 for combining marks and zero-width characters, 2 for the
// East Asian wide and full-width ranges and emoji, 1 otherwise.
inline int codePointWidth(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kZero[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
        {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    };
    static constexpr Range kWide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
        {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    if (c < 0x300) return 1;
    for (const Range& r : kZero) {
        if (c >= r.first && c <= r.last) return 0;
    }
    for (const Range& r : kWide) {
        if (c >= r.first && c <= r.last) return 2;
    }
    return 1;
}

// The code point of the valid UTF-8 sequence of n bytes at text[i].
inline char32_t decodeUtf8(std::string_view text, size_t i, int n) {
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[i]) & kLeadMask[n];
    for (int k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    return c;
}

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
// scratch holds the caret, hex and code-point forms and must outlive the use of the result.
inline constexpr size_t kGlyphScratch = 9;
inline Glyph glyphAt(std::string_view text, size_t i, long column, int tab,
                     char (&scratch)[kGlyphScratch]) {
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
    if (n > 0) {
        char32_t code = decodeUtf8(text, i, n);
        if (code >= 0x80 && code <= 0x9F) {
            // "<U+009B>"
            scratch[0] = '<';
            scratch[1] = 'U';
            scratch[2] = '+';
            scratch[3] = '0';
            scratch[4] = '0';
            scratch[5] = "0123456789ABCDEF"[code >> 4];
            scratch[6] = "0123456789ABCDEF"[code & 15];
            scratch[7] = '>';
            return {std::string_view(scratch, 8), n, 8};
        }
        return {text.substr(i, static_cast<size_t>(n)), n, codePointWidth(code)};
    }
    scratch[0] = '\\';
    scratch[1] = 'x';
    scratch[2] = kHex[c >> 4];
    scratch[3] = kHex[c & 15];
    return {std::string_view(scratch, 4), 1, 4};
}

}  // namespace kestrel

#endif
