// Choosing a renderer, and what the renderers share (see renderer.h).
#include "kestrel/renderer.h"

#include <algorithm>
#include <cstdio>

namespace kestrel {

// Turns format names into renderers and builds the pieces they share: gutters, header and footer
// rules, the length of the padded tail and the glyph for a byte. The decorated parts must agree on
// one width: gutterColumns computes it, the rules place their crossing by it, and decoratedGutter
// has to write just as many columns for the vertical rule to meet that crossing.
std::optional<OutputFormat> parseOutputFormat(std::string_view name) {
    if (name == "ansi") return OutputFormat::Ansi;
    if (name == "html") return OutputFormat::Html;
    if (name == "plain") return OutputFormat::Plain;
    if (name == "attrs") return OutputFormat::Attrs;
    return std::nullopt;
}

std::unique_ptr<Renderer> makeRenderer(OutputFormat format, const RenderOptions& options) {
    switch (format) {
        case OutputFormat::Ansi: return makeAnsiRenderer(options);
        case OutputFormat::Html: return makeHtmlRenderer(options);
        case OutputFormat::Plain: return makePlainRenderer(options);
        case OutputFormat::Attrs: return makeAttrsRenderer();
    }
    return nullptr;
}

std::string gutter(long number) {
    char text[32];
    // Six is a minimum: 1234567 takes seven columns and moves the text right by one.
    int n = std::snprintf(text, sizeof text, "%6ld  ", number);
    return std::string(text, static_cast<size_t>(n));
}

size_t paddedTail(std::span<const Cell> cells, size_t textLength, long shownColumns, long width) {
    // Also keeps the subtraction below from going negative before it becomes a size_t.
    if (cells.size() <= textLength || shownColumns >= width) return 0;
    // Each cell past the text takes one column: 10 bytes shown in 10 columns, with 100 cells and a
    // width of 80, give an end of 80.
    size_t end = std::min(cells.size(), textLength + static_cast<size_t>(width - shownColumns));
    // Bits 4-7 are the background of a painted cell and 0 in an unpainted one (shown on black).
    Cell backgrounds = 0;
    for (size_t i = textLength; i < end; ++i) backgrounds |= cells[i] & 0xF0;
    // The trimming loop would reach 0 as well; this settles a wholly unpainted tail at once.
    if (backgrounds == 0) return 0;
    while (end > textLength && (cells[end - 1] & 0xF0) == 0) --end;
    return end - textLength;
}

}  // namespace kestrel

namespace kestrel {
namespace {

// Screen columns of the decorated gutter; the rule "│" is its third column from the right.
long gutterColumns(const Decorations& d) {
    if (!d.numbers && !d.changes) return 0;
    // Numbers, changes and grid give 6 + 2 + 3 = 11; changes alone without a grid give 1 + 2 = 3.
    return (d.numbers ? 6 : 0) + (d.changes ? (d.numbers ? 2 : 1) : 0) + (d.grid ? 3 : 2);
}

std::string repeated(std::string_view piece, long count) {
    std::string text;
    for (long k = 0; k < count; ++k) text += piece;
    return text;
}

// A rule across width columns; where the gutter's rule crosses it, `cross` (┬, ┼ or ┴).
std::string rule(const Decorations& d, long width, std::string_view cross) {
    const long gutter = gutterColumns(d);
    if (gutter == 0) return repeated("\xe2\x94\x80", width) + "\n";
    // With a gutter of 11 and a width of 80 this is 9 dashes, the cross in column 10 and 70
    // dashes. A width smaller than the gutter leaves nothing after the cross.
    return repeated("\xe2\x94\x80", gutter - 2) + std::string(cross) +
           repeated("\xe2\x94\x80", std::max(0L, width - gutter + 1)) + "\n";
}

}  // namespace

long decoratedGutterWidth(const Decorations& d) { return gutterColumns(d); }

std::string decoratedGutter(const Decorations& d, const LineInfo& line) {
    if (!d.numbers && !d.changes) return {};
    std::string text;
    if (d.numbers) {
        char number[32];
        std::snprintf(number, sizeof number, "%6ld", line.number);
        text = number;
    }
    if (d.changes) {
        static constexpr const char* kMarks[] = {" ", "+", "~", "_"};
        if (d.numbers) text += ' ';
        // Indexed by LineChange, so the marks must stay in the order of its enumerators.
        text += kMarks[static_cast<int>(line.change)];
    }
    // The rule is three bytes but one column, so the string's size is not the gutter's width.
    return text + (d.grid ? " \xe2\x94\x82 " : "  ");
}

std::string headerLines(const Decorations& d, std::string_view name, long width) {
    // Without a name the grid still gets its top rule, which opens downwards into the gutter's
    // rule.
    if (!d.header) return d.grid ? rule(d, width, "\xe2\x94\xac") : std::string();
    const std::string title = "File: " + std::string(name) + "\n";
    if (!d.grid) return title;
    const long gutter = gutterColumns(d);
    std::string text = rule(d, width, "\xe2\x94\xac");
    // The blanks stand in for number and mark, so the name starts in the same column as the text
    // below it.
    text += gutter == 0
                ? title
                : std::string(static_cast<size_t>(gutter - 2), ' ') + "\xe2\x94\x82 " + title;
    return text + rule(d, width, "\xe2\x94\xbc");
}

std::string footerLines(const Decorations& d, long width) {
    return d.grid ? rule(d, width, "\xe2\x94\xb4") : std::string();
}

}  // namespace kestrel

#include "kestrel/visible_marks.h"

namespace kestrel {

Glyph shownGlyph(std::string_view text, size_t i, long column, const RenderOptions& options,
                 GlyphScratch& scratch) {
    if (options.showAll) {
        // A byte without a mark falls through to the ordinary forms.
        if (auto mark = visibleMark(text, i, column, options.tab, scratch.mark)) return *mark;
    }
    // The tab goes out as one byte but counts up to the next stop: at column 10 it is 6 wide,
    // reaching 16.
    if (options.tab == 0 && text[i] == '\t') return {"\t", 1, 8 - static_cast<int>(column % 8)};
    return glyphAt(text, i, column, options.tab == 0 ? 8 : options.tab, scratch.glyph);
}

}  // namespace kestrel
