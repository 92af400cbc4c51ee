// Terminal output with ANSI colour sequences in the theme's hues, at the depth the terminal
// takes (see themes.h). Plain text (light grey on black, the text-mode default) stays the
// terminal's own foreground on its own background, so the output suits any terminal whose
// background the theme was chosen for. With --vga every colour is sent exactly, as 24-bit RGB of
// the VGA palette.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "kestrel/glyphs.h"
#include "kestrel/painted_line.h"
#include "kestrel/palette.h"
#include "kestrel/renderer.h"
#include "kestrel/themes.h"

namespace kestrel {
namespace {

bool isPrintable(char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; }

// Whether all eight bytes of x are printable (0x20 to 0x7E). With no byte at 0x80 or above, a
// byte below 0x20 sets its top bit in x - 0x2020... (a borrow it passes on can only flag more)
// and 0x7F sets it in x + 0x0101...; a flagged word just takes the shorter path.
bool allPrintable(uint64_t x) {
    return ((x | (x - 0x2020202020202020ull) | (x + 0x0101010101010101ull)) &
            0x8080808080808080ull) == 0;
}

// The end of the run from `from` of printable bytes whose cell is `cell`, before `end`. Text is
// mostly long runs of one colour, so eight cells and eight bytes are compared at a time, then
// four.
size_t printableRunEnd(std::string_view text, const Cell* cells, size_t from, size_t end,
                       Cell cell) {
    const uint64_t fourCells = cell * 0x0001000100010001ull;
    while (end - from >= 8) {
        uint64_t c[2];
        uint64_t t;
        std::memcpy(c, cells + from, sizeof c);
        std::memcpy(&t, text.data() + from, sizeof t);
        if ((c[0] ^ fourCells) | (c[1] ^ fourCells) || !allPrintable(t)) break;
        from += 8;
    }
    if (end - from >= 4) {
        uint64_t c;
        uint32_t t;
        std::memcpy(&c, cells + from, sizeof c);
        std::memcpy(&t, text.data() + from, sizeof t);
        if (c == fourCells && allPrintable(t | 0x2020202000000000ull)) from += 4;
    }
    while (from < end && cells[from] == cell && isPrintable(text[from])) ++from;
    return from;
}

class AnsiRenderer final : public PaintedLineRenderer<AnsiRenderer> {
public:
    explicit AnsiRenderer(const RenderOptions& options) : PaintedLineRenderer(options) {
        for (int attribute = 0; attribute < 256; ++attribute) {
            plain_[static_cast<size_t>(attribute)] = sequenceFor(attribute, false);
            highlighted_[static_cast<size_t>(attribute)] = sequenceFor(attribute, true);
        }
        // In the default mode light grey on black is the terminal's own look.
        if (!options_.vga) plain_[kUnpaintedAttribute] = "\x1b[0m";
        const ColorDepth depth = options_.vga ? ColorDepth::TrueColor : options_.depth;
        decoration_ = "\x1b[" + sgrForeground(gutterColor(*options_.theme, depth), depth) + "m";
    }

    void beginFile(OutputSink& out, std::string_view name, bool) override {
        decorate(out, headerLines(options_.decorations, name, options_.width));
    }
    void endFile(OutputSink& out) override {
        decorate(out, footerLines(options_.decorations, options_.width));
    }

    void beginLine(OutputSink& out, const LineInfo& info) override {
        line_.begin();
        sequences_ = info.highlighted ? &highlighted_ : &plain_;
        // A highlighted line starts in its own background; others in the terminal's state.
        lineStart_ = options_.vga || info.highlighted ? -1 : kUnpaintedAttribute;
        current_ = lineStart_;
        decorate(out, decoratedGutter(options_.decorations, info));
        highlightedLine_ = info.highlighted;
    }

    void endLine(OutputSink& out, std::string_view ending) override {
        showLineEnd(out, ending);
        if (highlightedLine_) {
            // The highlight runs to the window's edge.
            select(out, kUnpaintedAttribute);
            const long gutter = static_cast<long>(decoratedGutterWidth(options_.decorations));
            for (long c = line_.column + gutter; c < options_.width; ++c) out.append(' ');
        }
        if (current_ != lineStart_) out.append("\x1b[0m");
        out.append('\n');
    }

private:
    friend class PaintedLineRenderer<AnsiRenderer>;

    // A run of printable characters in one colour goes out in one piece; -A shows blanks as
    // marks, so runs are only taken without it.
    size_t plainRunEnd(std::string_view text, std::span<const Cell> cells, size_t from,
                       Cell cell) const {
        if (options_.showAll) return from;
        const size_t painted = std::min(text.size(), cells.size());
        if (from < painted) return printableRunEnd(text, cells.data(), from, painted, cell);
        size_t end = from;
        while (end < text.size() && isPrintable(text[end])) ++end;
        return end;
    }

    void select(OutputSink& out, int attribute) {
        if (attribute != current_) {
            out.append((*sequences_)[static_cast<size_t>(attribute)]);
            current_ = attribute;
        }
    }

    // Decorations (gutter, header, rules) in the gutter's colour.
    void decorate(OutputSink& out, const std::string& text) {
        if (text.empty()) return;
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find('\n', from);
            const bool lineEnd = end != std::string::npos;
            if (!lineEnd) end = text.size();
            out.append(decoration_);
            out.append(std::string_view(text).substr(from, end - from));
            out.append("\x1b[0m");
            if (lineEnd) out.append('\n');
            from = end + (lineEnd ? 1 : 0);
        }
    }

    std::string sequenceFor(int attribute, bool highlighted) const {
        const int foreground = attribute & 15;
        const int background = attribute >> 4;
        if (options_.vga) {
            const Rgb& f = kVgaPalette[static_cast<size_t>(foreground)];
            const Rgb& b = kVgaPalette[static_cast<size_t>(background)];
            return "\x1b[38;2;" + std::to_string(f.r) + ";" + std::to_string(f.g) + ";" +
                   std::to_string(f.b) + ";48;2;" + std::to_string(b.r) + ";" +
                   std::to_string(b.g) + ";" + std::to_string(b.b) + "m";
        }
        const Theme& theme = *options_.theme;
        const ColorDepth depth = options_.depth;
        std::string fg;
        std::string bg;
        if (background == 0) {
            fg = foreground == 7 ? "39" : sgrForeground(textColor(theme, foreground, depth), depth);
            bg = highlighted ? sgrBackground(highlightColor(theme, depth), depth) : "49";
        } else {
            fg = sgrForeground(textOnBackground(theme, foreground, background, depth), depth);
            bg = sgrBackground(backgroundColor(theme, background, depth), depth);
        }
        return "\x1b[" + fg + ";" + bg + "m";
    }

    std::array<std::string, 256> plain_;
    std::array<std::string, 256> highlighted_;
    const std::array<std::string, 256>* sequences_ = &plain_;
    std::string decoration_;
    int lineStart_ = kUnpaintedAttribute;
    int current_ = 0;
    bool highlightedLine_ = false;
};

}  // namespace

std::unique_ptr<Renderer> makeAnsiRenderer(const RenderOptions& options) {
    return std::make_unique<AnsiRenderer>(options);
}

}  // namespace kestrel
