// Turning shown lines into output. Every form of output (ANSI, HTML, plain, attribute dump) is a
// Renderer that gets, per line, the line's bytes and the cells the host holds for it.
#ifndef KESTREL_RENDERER_H
#define KESTREL_RENDERER_H

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "kestrel/color_grid.h"
#include "kestrel/output_sink.h"

namespace kestrel {

enum class OutputFormat { Ansi, Html, Plain, Attrs };

std::optional<OutputFormat> parseOutputFormat(std::string_view name);

struct RenderOptions {
    int tab = 8;
    long width = 80;        // screen columns up to which a painted background is shown past the text
    bool vga = false;       // ANSI: paint every colour exactly, also background 0 and foreground 7
    bool fragment = false;  // HTML: only the <pre>, no page around it
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginOutput(OutputSink&) {}
    // several: more than one file goes to this output.
    virtual void beginFile(OutputSink&, std::string_view /*name*/, bool /*several*/) {}
    // cells may be shorter than the text (columns past it were never painted) or longer (a
    // painted window edge past the text).
    virtual void line(OutputSink& out, std::string_view text, std::span<const Cell> cells) = 0;
    virtual void endFile(OutputSink&) {}
    virtual void endOutput(OutputSink&) {}
};

std::unique_ptr<Renderer> makeAnsiRenderer(const RenderOptions& options);
std::unique_ptr<Renderer> makeHtmlRenderer(const RenderOptions& options);
std::unique_ptr<Renderer> makePlainRenderer(const RenderOptions& options);
std::unique_ptr<Renderer> makeAttrsRenderer();
std::unique_ptr<Renderer> makeRenderer(OutputFormat format, const RenderOptions& options);

// Cell of byte column i, unpainted where the host holds nothing.
inline Cell cellAt(std::span<const Cell> cells, size_t i) { return i < cells.size() ? cells[i] : Cell{0}; }

// How many cells past the text show a background (so the line is padded with blanks up to there):
// up to the last one whose background is not 0, within width screen columns.
size_t paddedTail(std::span<const Cell> cells, size_t textLength, long shownColumns, long width);

}  // namespace kestrel

#endif
