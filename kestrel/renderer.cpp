// Choosing a renderer, and what the renderers share (see renderer.h).
#include "kestrel/renderer.h"

#include <algorithm>
#include <cstdio>

namespace kestrel {

// Turns a format name into a renderer and computes what renderers share: the gutter text and the
// number of cells to pad past a line's text.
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
    // Six is a minimum width: a seven-digit number widens the gutter instead of being cut.
    int n = std::snprintf(text, sizeof text, "%6ld  ", number);
    return std::string(text, static_cast<size_t>(n));
}

size_t paddedTail(std::span<const Cell> cells, size_t textLength, long shownColumns, long width) {
    if (cells.size() <= textLength || shownColumns >= width) return 0;
    // The room left is counted in screen columns but added to a byte index: with 20 bytes shown
    // over 70 of 80 columns, cells 20 to 29 are considered. The check above keeps the difference
    // positive before the cast.
    size_t end = std::min(cells.size(), textLength + static_cast<size_t>(width - shownColumns));
    // Bits 4-7 are the background of a painted cell and 0 in an unpainted one (shown on black).
    Cell backgrounds = 0;
    for (size_t i = textLength; i < end; ++i) backgrounds |= cells[i] & 0xF0;
    if (backgrounds == 0) return 0;
    while (end > textLength && (cells[end - 1] & 0xF0) == 0) --end;
    // Unpainted gaps before the last painted cell count too: backgrounds 1, 0, 1, 0 give 3.
    return end - textLength;
}

}  // namespace kestrel
