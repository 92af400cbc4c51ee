// Turning shown lines into output. Every form of output (ANSI, HTML, plain, attribute dump) is a
// Renderer that gets, per line, the line's bytes and the cells the host holds for it. A line may
// come in pieces: kestrel cat hands the plug-in only the head of a very long line (it cannot
// paint further) and streams the rest through text() without holding it.
#ifndef KESTREL_RENDERER_H
#define KESTREL_RENDERER_H

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrel/color_grid.h"
#include "kestrel/glyphs.h"
#include "kestrel/output_sink.h"
#include "kestrel/palette.h"
#include "kestrel/themes.h"

namespace kestrel {

enum class OutputFormat { Ansi, Html, Plain, Attrs };

std::optional<OutputFormat> parseOutputFormat(std::string_view name);

// What kestrel cat draws around the text (--style): the file's name above it, the line numbers,
// a mark for lines changed against git's HEAD, and rules between these and the text.
struct Decorations {
    bool header = false;
    bool numbers = false;
    bool changes = false;
    bool grid = false;
    bool any() const { return header || numbers || changes || grid; }
};

struct RenderOptions {
    int tab = 8;       // tab stops; 0 sends tabs as they are (stops of 8 for the columns)
    long width = 80;   // screen columns up to which a painted background is shown past the text
    bool vga = false;  // ANSI: paint every colour exactly, also background 0 and foreground 7
    bool fragment = false;    // HTML: only the <pre>, no page around it
    bool terminal = false;    // plain: the output is a terminal, so control bytes are made visible
    bool showAll = false;     // tabs, blanks, line ends and controls as visible marks
    bool expandTabs = false;  // plain output off a terminal: tabs expanded too (--tabs given)
    Decorations decorations;
    const Theme* theme = &defaultDarkTheme();
    ColorDepth depth = ColorDepth::Ansi16;
};

// A line's state against git's HEAD, for the changes gutter.
enum class LineChange { None, Added, Modified, RemovedAbove };

struct LineInfo {
    long number = 0;  // from 1
    bool highlighted = false;
    LineChange change = LineChange::None;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginOutput(OutputSink&) {}
    // several: more than one file goes to this output.
    virtual void beginFile(OutputSink&, std::string_view /*name*/, bool /*several*/) {}

    // One line: beginLine with its number (from 1) and marks, text() for each piece, then endLine
    // with the line's end as the file has it ("\n", "\r\n", or "" for a last line without one). The
    // first piece starts at byte column 0 with the cells of the line; cells may be shorter than the
    // text (columns past them were never painted) or longer (a painted window edge past the
    // text). Later pieces were never painted.
    virtual void beginLine(OutputSink& out, const LineInfo& line) = 0;
    virtual void text(OutputSink& out, std::string_view piece, std::span<const Cell> cells) = 0;
    virtual void endLine(OutputSink& out, std::string_view ending) = 0;
    void line(OutputSink& out, long number, std::string_view text, std::span<const Cell> cells,
              std::string_view ending = "\n") {
        beginLine(out, LineInfo{number});
        this->text(out, text, cells);
        endLine(out, ending);
    }

    virtual void endFile(OutputSink&) {}
    virtual void endOutput(OutputSink&) {}
};

std::unique_ptr<Renderer> makeAnsiRenderer(const RenderOptions& options);
std::unique_ptr<Renderer> makeHtmlRenderer(const RenderOptions& options);
std::unique_ptr<Renderer> makePlainRenderer(const RenderOptions& options);
std::unique_ptr<Renderer> makeAttrsRenderer();
std::unique_ptr<Renderer> makeRenderer(OutputFormat format, const RenderOptions& options);

// The HTML output's style sheet (kestrel cat --css writes it for --html-fragment pages).
std::string htmlStyleSheet(const Theme& theme);

// The glyph of the character at text[i] as the options show it: -A's marks, a tab sent as it is
// with --tabs 0, else glyphAt's. The scratch buffers must outlive the use of the result.
struct GlyphScratch {
    char glyph[kGlyphScratch];
    std::string mark;
};
Glyph shownGlyph(std::string_view text, size_t i, long column, const RenderOptions& options,
                 GlyphScratch& scratch);

// Cell of byte column i, unpainted where the host holds nothing.
inline Cell cellAt(std::span<const Cell> cells, size_t i) {
    return i < cells.size() ? cells[i] : Cell{0};
}

// The line-number gutter: the number right-aligned in six columns and two blanks.
std::string gutter(long number);

// The gutter kestrel cat's decorations put before a line: the change mark, the number, and a
// rule or two blanks before the text; empty without numbers and changes.
std::string decoratedGutter(const Decorations& decorations, const LineInfo& line);
long decoratedGutterWidth(const Decorations& decorations);
// The lines above a file (the rule and the name) and below it (the closing rule), each ending
// in a line end; the rules run across width columns and cross the gutter's rule.
std::string headerLines(const Decorations& decorations, std::string_view name, long width);
std::string footerLines(const Decorations& decorations, long width);

// How many cells past the text show a background (so the line is padded with blanks up to there):
// up to the last one whose background is not 0, within width screen columns.
size_t paddedTail(std::span<const Cell> cells, size_t textLength, long shownColumns, long width);

// What a renderer keeps of the line it is writing: the screen column reached (tab stops depend
// on it), the bytes written and the head's cells (for the padded tail).
struct LineProgress {
    long column = 0;
    size_t bytes = 0;
    std::span<const Cell> cells;
    void begin() { *this = LineProgress(); }

    // The cells of the padded tail past the text (see paddedTail), in order, for a renderer to
    // show as coloured blanks.
    std::span<const Cell> tail(long width) const {
        return cells.subspan(std::min(bytes, cells.size()),
                             paddedTail(cells, bytes, column, width));
    }
};

}  // namespace kestrel

#endif
