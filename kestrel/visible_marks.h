// How kestrel cat -A (--show-all) shows what is otherwise invisible: a tab as an arrow across
// its columns (├──┤), a blank as a middle dot, a carriage return as ␍ and a line end as ␊, and
// the control bytes as their Control Pictures (␀ to ␟, ␡). Everything else keeps its glyph.
#ifndef KESTREL_VISIBLE_MARKS_H
#define KESTREL_VISIBLE_MARKS_H

#include <optional>
#include <string>
#include <string_view>

#include "kestrel/glyphs.h"

namespace kestrel {

// The mark of the byte at text[i] at screen column `column`, or nothing when it keeps its glyph.
// scratch holds a tab's arrow and must outlive the use of the result.
inline std::optional<Glyph> visibleMark(std::string_view text, size_t i, long column, int tab,
                                        std::string& scratch) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ') return Glyph{"\xc2\xb7", 1, 1};
    if (c == '\t') {
        const int step = tab > 0 ? tab : 8;
        const int width = step - static_cast<int>(column % step);
        if (width == 1) {
            scratch = "\xe2\x86\x92";  // →
        } else {
            scratch = "\xe2\x94\x9c";                                   // ├
            for (int k = 2; k < width; ++k) scratch += "\xe2\x94\x80";  // ─
            scratch += "\xe2\x94\xa4";                                  // ┤
        }
        return Glyph{scratch, 1, width};
    }
    if (c < 0x20) {
        // U+2400 + c: three bytes E2 90 80+c.
        scratch = "\xe2\x90";
        scratch += static_cast<char>(0x80 + c);
        return Glyph{scratch, 1, 1};
    }
    if (c == 0x7F) return Glyph{"\xe2\x90\xa1", 1, 1};
    return std::nullopt;
}

// The marks of a line's end: "␍␊" for CR LF, "␊" for LF, nothing for a last line without one.
inline std::string_view lineEndMark(std::string_view ending) {
    if (ending == "\r\n") return "\xe2\x90\x8d\xe2\x90\x8a";
    if (ending == "\n") return "\xe2\x90\x8a";
    return "";
}

}  // namespace kestrel

#endif
