// HTML output: a complete page with a small style sheet, or with --html-fragment only the <pre>
// (kestrel cat --css writes the style sheet for such pages).
// Each run of one attribute is a <span> whose classes name its colours in the theme ("f4" red
// text; "b1 o1-14" blue background with the text colour readable on it); light grey on black,
// the <pre>'s own look, needs no span. Text is escaped, and
// the glyph forms keep the page valid UTF-8 whatever the file holds.
#include <cstdio>
#include <string>

#include "kestrel/glyphs.h"
#include "kestrel/painted_line.h"
#include "kestrel/palette.h"
#include "kestrel/renderer.h"
#include "kestrel/themes.h"

namespace kestrel {
namespace {

// Copies text in stretches: plain marks the first byte not yet written, so "a<b" goes out as "a",
// "&lt;" and "b". Going byte by byte is right for UTF-8, as none of the four characters can occur
// inside a longer sequence.
void appendEscaped(OutputSink& out, std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '"': entity = "&quot;"; break;
            // This continues the loop, not the switch, so the code below runs only when an entity
            // was chosen.
            default: continue;
        }
        out.append(text.substr(plain, i - plain));
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

class HtmlRenderer final : public PaintedLineRenderer<HtmlRenderer> {
public:
    explicit HtmlRenderer(const RenderOptions& options) : PaintedLineRenderer(options) {
        // The opening tag of each possible attribute is built once, and select() then only looks
        // it up. The low four bits are the text colour, the rest the background: 0x1E gives "b1
        // o1-14", 0x04 gives "f4", and 0x07 alone stays empty, meaning no span.
        for (int attribute = 0; attribute < 256; ++attribute) {
            const int foreground = attribute & 15;
            const int background = attribute >> 4;
            std::string classes;
            // On a painted background the text takes the colour readable on it ("o" classes).
            if (background != 0) {
                classes = "b" + std::to_string(background) + " o" + std::to_string(background) +
                          "-" + std::to_string(foreground);
            } else if (foreground != 7) {
                classes = "f" + std::to_string(foreground);
            }
            spans_[static_cast<size_t>(attribute)] =
                classes.empty() ? std::string() : "<span class=\"" + classes + "\">";
        }
    }

    void beginOutput(OutputSink& out) override {
        if (options_.fragment) return;
        out.append("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
        // The title element stays open here because the first file's name is not known yet;
        // finishHead() completes it. For a fragment the flag stays false, so no head is ever
        // written.
        titlePending_ = true;
    }

    void beginFile(OutputSink& out, std::string_view name, bool several) override {
        // Only the first file finds the title pending; with several files the page takes the
        // general title.
        if (titlePending_) finishHead(out, several ? std::string_view("kestrel") : name);
        if (several && !options_.fragment && !options_.decorations.header) {
            out.append("<h2>");
            appendEscaped(out, name);
            out.append("</h2>\n");
        }
        out.append("<pre class=\"kestrel\">");
        decorate(out, headerLines(options_.decorations, name, options_.width));
    }

    void beginLine(OutputSink& out, const LineInfo& info) override {
        line_.begin();
        // Spans never run over a line's end, so each line starts as if nothing were painted.
        current_ = kUnpaintedAttribute;
        // Kept for endLine(), which must close exactly what was opened here.
        highlighted_ = info.highlighted;
        if (highlighted_) out.append("<span class=\"hl\">");
        decorate(out, decoratedGutter(options_.decorations, info));
    }

    void endLine(OutputSink& out, std::string_view ending) override {
        showLineEnd(out, ending);
        // The colour span lies inside the highlight span, so it has to be closed first for the
        // tags to nest.
        select(out, kUnpaintedAttribute);
        if (highlighted_) out.append("</span>");
        out.append('\n');
    }

    void endFile(OutputSink& out) override {
        decorate(out, footerLines(options_.decorations, options_.width));
        out.append("</pre>\n");
    }

    void endOutput(OutputSink& out) override {
        if (options_.fragment) return;
        // Without a single beginFile() the title is still open, and an empty page needs its head
        // finished too.
        if (titlePending_) finishHead(out, "kestrel");
        out.append("</body>\n</html>\n");
    }

private:
    friend class PaintedLineRenderer<HtmlRenderer>;

    // Escaping applies to the glyph forms as well: "<U+009B>" would otherwise be read as a tag.
    void writeGlyph(OutputSink& out, std::string_view shown) { appendEscaped(out, shown); }

    // Keeps at most one colour span open, that of current_. No two attributes share a tag, so
    // equal strings mean an unchanged colour and the run goes on. The attribute indexes the table
    // directly and must lie in 0 to 255.
    void select(OutputSink& out, int attribute) {
        if (spans_[static_cast<size_t>(attribute)] == spans_[static_cast<size_t>(current_)]) return;
        if (!spans_[static_cast<size_t>(current_)].empty()) out.append("</span>");
        out.append(spans_[static_cast<size_t>(attribute)]);
        current_ = attribute;
    }

    void decorate(OutputSink& out, const std::string& text) {
        if (text.empty()) return;
        out.append("<span class=\"ln\">");
        appendEscaped(out, text);
        out.append("</span>");
    }

    void finishHead(OutputSink& out, std::string_view title) {
        appendEscaped(out, title);
        // The body rule is written here and not in htmlStyleSheet(), whose rules touch nothing
        // outside the <pre>.
        out.append("</title>\n<style>\nbody { background: " + hexColor(options_.theme->background) +
                   "; }\n");
        out.append(htmlStyleSheet(*options_.theme));
        out.append("</style>\n</head>\n<body>\n");
        titlePending_ = false;
    }

    std::string spans_[256];
    bool titlePending_ = false;
    bool highlighted_ = false;
    int current_ = kUnpaintedAttribute;
};

}  // namespace

// The class names must match those the HtmlRenderer constructor puts into its tags.
std::string htmlStyleSheet(const Theme& theme) {
    constexpr ColorDepth kDepth = ColorDepth::TrueColor;
    std::string css = "pre.kestrel { background: " + hexColor(theme.background) +
                      "; color: " + hexColor(theme.foreground) +
                      "; padding: 0.5em; font-family: monospace; }\n";
    css += ".kestrel .ln { color: " + hexColor(gutterColor(theme, kDepth).rgb) + "; }\n";
    // As an inline block at least as wide as the <pre>, a highlighted line is coloured across its
    // full width, not just behind its text.
    css += ".kestrel .hl { background: " + hexColor(highlightColor(theme, kDepth).rgb) +
           "; display: inline-block; min-width: 100%; }\n";
    for (int color = 0; color < 16; ++color) {
        css += ".kestrel .f" + std::to_string(color) +
               " { color: " + hexColor(textColor(theme, color, kDepth).rgb) + "; }\n";
    }
    // Background 0 has no class, so the count starts at 1; each of the 15 others gets 16 text
    // colours, 240 "o" rules in all.
    for (int color = 1; color < 16; ++color) {
        css += ".kestrel .b" + std::to_string(color) +
               " { background: " + hexColor(backgroundColor(theme, color, kDepth).rgb) + "; }\n";
        for (int text = 0; text < 16; ++text) {
            css += ".kestrel .o" + std::to_string(color) + "-" + std::to_string(text) +
                   " { color: " + hexColor(textOnBackground(theme, text, color, kDepth).rgb) +
                   "; }\n";
        }
    }
    return css;
}

std::unique_ptr<Renderer> makeHtmlRenderer(const RenderOptions& options) {
    return std::make_unique<HtmlRenderer>(options);
}

}  // namespace kestrel
