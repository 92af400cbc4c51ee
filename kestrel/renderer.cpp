// Choosing a renderer, and what the renderers share (see renderer.h).
#include "kestrel/renderer.h"

namespace kestrel {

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

size_t paddedTail(std::span<const Cell> cells, size_t textLength, long shownColumns, long width) {
    size_t tail = 0;
    for (size_t i = textLength; i < cells.size() && shownColumns + static_cast<long>(i - textLength) < width; ++i) {
        if ((shownAttribute(cells[i]) >> 4) != 0) tail = i - textLength + 1;
    }
    return tail;
}

}  // namespace kestrel
