// What the ANSI and HTML renderers share: a line's glyphs, each in its cell's attribute, and the
// line end (-A's mark, the painted background's blanks up to the width). A format says how it
// changes the attribute (select), how a glyph's form is written (writeGlyph) and, if it can,
// where a run of bytes that go out as they are ends (plainRunEnd).
#ifndef KESTREL_PAINTED_LINE_H
#define KESTREL_PAINTED_LINE_H

#include <span>
#include <string_view>

#include "kestrel/renderer.h"
#include "kestrel/visible_marks.h"

namespace kestrel {

// Format derives from PaintedLineRenderer<Format> (the calls are resolved at compile time: they
// run per glyph).
template <class Format>
class PaintedLineRenderer : public Renderer {
public:
    explicit PaintedLineRenderer(const RenderOptions& options) : options_(options) {}

    void text(OutputSink& out, std::string_view text, std::span<const Cell> cells) final {
        if (line_.bytes == 0) line_.cells = cells;
        Format& format = static_cast<Format&>(*this);
        GlyphScratch scratch;
        long column = line_.column;
        for (size_t i = 0; i < text.size();) {
            const Cell cell = cellAt(cells, i);
            format.select(out, shownAttribute(cell));
            const size_t end = format.plainRunEnd(text, cells, i, cell);
            if (end > i) {
                out.append(text.substr(i, end - i));
                column += static_cast<long>(end - i);
                i = end;
                continue;
            }
            Glyph glyph = shownGlyph(text, i, column, options_, scratch);
            format.writeGlyph(out, glyph.shown);
            column += glyph.width;
            i += static_cast<size_t>(glyph.bytes);
        }
        line_.column = column;
        line_.bytes += text.size();
    }

protected:
    // -A's mark of the line end, then the padded tail as blanks in their cells' attributes.
    void showLineEnd(OutputSink& out, std::string_view ending) {
        Format& format = static_cast<Format&>(*this);
        if (options_.showAll) {
            format.select(out, kUnpaintedAttribute);
            out.append(lineEndMark(ending));
            line_.column += ending.empty() ? 0 : 1;
        }
        for (Cell cell : line_.tail(options_.width)) {
            format.select(out, shownAttribute(cell));
            out.append(' ');
            ++line_.column;
        }
    }

    // Formats without a faster path for plain runs show every byte as a glyph.
    size_t plainRunEnd(std::string_view, std::span<const Cell>, size_t from, Cell) const {
        return from;
    }
    void writeGlyph(OutputSink& out, std::string_view shown) { out.append(shown); }

    RenderOptions options_;
    LineProgress line_;
};

}  // namespace kestrel

#endif
