// How one character of a line is shown: printable text as it is, a tab as blanks up to the next
// tab stop, control bytes in caret form (^A, ^?), the C1 controls written as UTF-8 (U+0080 to
// U+009F, which terminals obey as escapes) and the controls that reorder bidirectional text as
// <U+009B>, <U+202E>, and bytes that are not part of valid
// UTF-8 as \xNN, so that binary files show every byte and never send control codes to a
// terminal. Wide characters take two screen columns and combining ones none.
// The renderers and the viewer share this, so every form of output lays a line out alike.
#ifndef KESTREL_GLYPHS_H
#define KESTREL_GLYPHS_H

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "kestrel/display_width_table.h"

namespace kestrel {

inline constexpr int kMaxTab = 64;

// Whether c lies in one of the sorted, disjoint ranges.
inline bool inRanges(char32_t c, std::span<const CodePointRange> ranges) {
    auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                  [](char32_t v, const CodePointRange& r) { return v < r.first; });
    return after != ranges.begin() && c <= (after - 1)->last;
}

// Screen columns of a code point, as terminals count them (the generated Unicode tables): 0 for
// combining marks and format controls, 2 for East Asian wide and full-width characters and
// emoji shown as pictures, 1 otherwise.
inline int codePointWidth(char32_t c) {
    if (c < 0x300) return 1;
    if (inRanges(c, kZeroWidthRanges)) return 0;
    if (inRanges(c, kWideRanges)) return 2;
    return 1;
}

// Controls that reorder the text around them on a terminal that lays out bidirectional text
// (embeddings, overrides, isolates and the direction marks): shown by their code point, so that
// what is shown is what the bytes say.
inline bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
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
        if ((code >= 0x80 && code <= 0x9F) || isBidiControl(code)) {
            // "<U+009B>", "<U+202E>"
            static constexpr char kUpperHex[] = "0123456789ABCDEF";
            scratch[0] = '<';
            scratch[1] = 'U';
            scratch[2] = '+';
            for (int k = 0; k < 4; ++k) scratch[3 + k] = kUpperHex[(code >> (12 - 4 * k)) & 15];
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
