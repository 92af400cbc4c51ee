// Terminal output with ANSI colour sequences. By default the terminal keeps its own look where
// the text-mode colours meant "nothing special": background 0 is the terminal's background and
// foreground 7 its foreground, so the output suits dark and light terminals alike (the light
// theme also darkens bright text). With --vga every colour is sent exactly, as 24-bit RGB of the
// VGA palette. A terminal that says it takes 24-bit colours (COLORTERM=truecolor or 24bit) gets
// the VGA palette's exact hues for the other colours, not the terminal's sixteen.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "kestrel/glyphs.h"
#include "kestrel/palette.h"
#include "kestrel/renderer.h"

namespace kestrel {
namespace {

bool isPrintable(char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; }

// Whether all four bytes of x are printable (0x20 to 0x7E). With no byte at 0x80 or above, a
// byte below 0x20 sets its top bit in x - 0x20202020 (a borrow it passes on can only flag more)
// and 0x7F sets it in x + 0x01010101; a flagged word just takes the byte-wise path.
bool allPrintable(uint32_t x) {
    return ((x | (x - 0x20202020u) | (x + 0x01010101u)) & 0x80808080u) == 0;
}

// The end of the run from `from` of printable bytes whose cell is `cell`, before `end`. Text is
// mostly long runs of one colour, so four cells and four bytes are compared at a time.
size_t printableRunEnd(std::string_view text, const Cell* cells, size_t from, size_t end,
                       Cell cell) {
    const uint64_t fourCells = cell * 0x0001000100010001ull;
    while (end - from >= 4) {
        uint64_t c;
        uint32_t t;
        std::memcpy(&c, cells + from, sizeof c);
        std::memcpy(&t, text.data() + from, sizeof t);
        if (c != fourCells || !allPrintable(t)) break;
        from += 4;
    }
    while (from < end && cells[from] == cell && isPrintable(text[from])) ++from;
    return from;
}

class AnsiRenderer final : public Renderer {
public:
    explicit AnsiRenderer(const RenderOptions& options) : options_(options) {
        for (int attribute = 0; attribute < 256; ++attribute) {
            uint8_t shown = options_.vga
                                ? static_cast<uint8_t>(attribute)
                                : themedAttribute(static_cast<uint8_t>(attribute), options_.theme);
            sequences_[static_cast<size_t>(attribute)] = sequenceFor(shown);
        }
        // In the default mode light grey on black is the terminal's own look.
        if (!options_.vga) sequences_[kUnpaintedAttribute] = "\x1b[0m";
        lineStart_ = options_.vga ? -1 : kUnpaintedAttribute;
    }

    void beginLine(OutputSink& out, long number) override {
        line_.begin();
        current_ = lineStart_;
        if (options_.numbers) out.append(gutter(number));
    }

    void text(OutputSink& out, std::string_view text, std::span<const Cell> cells) override {
        if (line_.bytes == 0) line_.cells = cells;
        char scratch[kGlyphScratch];
        long column = line_.column;
        const size_t painted = std::min(text.size(), cells.size());
        for (size_t i = 0; i < text.size();) {
            const Cell cell = cellAt(cells, i);
            select(out, shownAttribute(cell));
            // A run of printable characters in one colour goes out in one piece.
            size_t end = i;
            if (i < painted) {
                end = printableRunEnd(text, cells.data(), i, painted, cell);
            } else {
                while (end < text.size() && isPrintable(text[end])) ++end;
            }
            if (end > i) {
                out.append(text.substr(i, end - i));
                column += static_cast<long>(end - i);
                i = end;
                continue;
            }
            Glyph glyph = glyphAt(text, i, column, options_.tab, scratch);
            out.append(glyph.shown);
            column += glyph.width;
            i += static_cast<size_t>(glyph.bytes);
        }
        line_.column = column;
        line_.bytes += text.size();
    }

    void endLine(OutputSink& out, std::string_view) override {
        for (Cell cell : line_.tail(options_.width)) {
            select(out, shownAttribute(cell));
            out.append(' ');
        }
        if (current_ != lineStart_) out.append("\x1b[0m");
        out.append('\n');
    }

private:
    void select(OutputSink& out, int attribute) {
        if (attribute != current_) {
            out.append(sequences_[static_cast<size_t>(attribute)]);
            current_ = attribute;
        }
    }

    std::string sequenceFor(int attribute) const {
        int foreground = attribute & 15;
        int background = attribute >> 4;
        if (options_.vga) {
            const Rgb& f = kVgaPalette[static_cast<size_t>(foreground)];
            const Rgb& b = kVgaPalette[static_cast<size_t>(background)];
            return "\x1b[38;2;" + std::to_string(f.r) + ";" + std::to_string(f.g) + ";" +
                   std::to_string(f.b) + ";48;2;" + std::to_string(b.r) + ";" +
                   std::to_string(b.g) + ";" + std::to_string(b.b) + "m";
        }
        auto code = [&](int color, int base, int brightBase) {
            if (options_.trueColor) {
                const Rgb& c = kVgaPalette[static_cast<size_t>(color)];
                return std::to_string(base == 30 ? 38 : 48) + ";2;" + std::to_string(c.r) + ";" +
                       std::to_string(c.g) + ";" + std::to_string(c.b);
            }
            int ansi = ansiColor(color);
            return std::to_string(ansi < 8 ? base + ansi : brightBase + ansi - 8);
        };
        std::string fg = foreground == 7 ? "39" : code(foreground, 30, 90);
        std::string bg = background == 0 ? "49" : code(background, 40, 100);
        return "\x1b[" + fg + ";" + bg + "m";
    }

    RenderOptions options_;
    std::array<std::string, 256> sequences_;
    int lineStart_;
    int current_ = 0;
    LineProgress line_;
};

}  // namespace

std::unique_ptr<Renderer> makeAnsiRenderer(const RenderOptions& options) {
    return std::make_unique<AnsiRenderer>(options);
}

}  // namespace kestrel
