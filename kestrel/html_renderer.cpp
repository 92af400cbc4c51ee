// HTML output: a complete page with a small style sheet, or with --html-fragment only the <pre>
// (kestrel cat --css writes the style sheet for such pages).
// Each run of one attribute is a <span> whose classes name its colours ("f4" red text, "b1" blue
// background); light grey on black, the <pre>'s own look, needs no span. Text is escaped, and
// the glyph forms keep the page valid UTF-8 whatever the file holds.
#include <cstdio>
#include <string>

#include "kestrel/glyphs.h"
#include "kestrel/palette.h"
#include "kestrel/renderer.h"

namespace kestrel {
namespace {

// Turns painted lines into HTML. The constructor works out one opening span tag per attribute
// value; after that text() walks a line glyph by glyph and select() writes tags where the tag
// changes, with current_ remembering the attribute in force. The page head is written in two
// halves: beginOutput() stops inside the title, and the first beginFile(), or endOutput() when no
// file came, completes it. Calls must nest as output, file, line, with text() between beginLine()
// and endLine(), since column, cells and open span are tracked per line.
void appendEscaped(OutputSink& out, std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '"': entity = "&quot;"; break;
            // This continues the for loop, so an ordinary character just lengthens the run that
            // began at plain. For "a<b" the output is "a", then the entity, then "b" from the
            // append after the loop.
            default: continue;
        }
        out.append(text.substr(plain, i - plain));
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

std::string hexColor(int color) {
    const Rgb& c = kVgaPalette[static_cast<size_t>(color)];
    // Eight bytes hold '#', six hex digits and the terminating NUL. The colour indexes the palette
    // unchecked, so it must be a valid palette index.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

class HtmlRenderer final : public Renderer {
public:
    explicit HtmlRenderer(const RenderOptions& options) : options_(options) {
        for (int attribute = 0; attribute < 256; ++attribute) {
            // The theme is applied here, once, so the tags already hold the shown colours. A shown
            // value of 0x1E gives foreground 14 and background 1, hence the classes "f14 b1"; 0x07
            // gives an empty string, which means no span.
            uint8_t shown = themedAttribute(static_cast<uint8_t>(attribute), options_.theme);
            int foreground = shown & 15;
            int background = shown >> 4;
            std::string classes;
            if (foreground != 7) classes = "f" + std::to_string(foreground);
            if (background != 0)
                classes += (classes.empty() ? "b" : " b") + std::to_string(background);
            spans_[static_cast<size_t>(attribute)] =
                classes.empty() ? std::string() : "<span class=\"" + classes + "\">";
        }
    }

    void beginOutput(OutputSink& out) override {
        if (options_.fragment) return;
        out.append("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
        titlePending_ = true;
    }

    void beginFile(OutputSink& out, std::string_view name, bool several) override {
        if (titlePending_) finishHead(out, several ? std::string_view("kestrel") : name);
        if (several && !options_.fragment) {
            out.append("<h2>");
            appendEscaped(out, name);
            out.append("</h2>\n");
        }
        out.append("<pre class=\"kestrel\">");
    }

    void beginLine(OutputSink& out, long number) override {
        line_.begin();
        current_ = kUnpaintedAttribute;
        if (options_.numbers) {
            out.append("<span class=\"ln\">");
            out.append(gutter(number));
            out.append("</span>");
        }
    }

    void text(OutputSink& out, std::string_view text, std::span<const Cell> cells) override {
        // A long line may come in several pieces. The cells of the first piece are kept for the
        // tail in endLine(), while column and bytes carry on from piece to piece.
        if (line_.bytes == 0) line_.cells = cells;
        char scratch[kGlyphScratch];
        long column = line_.column;
        for (size_t i = 0; i < text.size();) {
            // Cells are looked up by byte, not by screen column, so the blanks of a tab or the two
            // characters of a caret form share the colour of the byte they stand for.
            select(out, shownAttribute(cellAt(cells, i)));
            Glyph glyph = glyphAt(text, i, column, options_.tab, scratch);
            // The glyph needs escaping as well as the file's own text: the form <U+009B> brings
            // angle brackets of its own.
            appendEscaped(out, glyph.shown);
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
        // Going back to the attribute that beginLine() starts from keeps the span state from
        // crossing the line end.
        select(out, kUnpaintedAttribute);
        out.append('\n');
    }

    void endFile(OutputSink& out) override { out.append("</pre>\n"); }

    void endOutput(OutputSink& out) override {
        if (options_.fragment) return;
        if (titlePending_) finishHead(out, "kestrel");
        out.append("</body>\n</html>\n");
    }

private:
    void select(OutputSink& out, int attribute) {
        // Tags are compared, not attribute numbers, so two attributes that the theme shows alike
        // stay in one span.
        if (spans_[static_cast<size_t>(attribute)] == spans_[static_cast<size_t>(current_)]) return;
        // The open span is closed before the next one starts, so colour spans never nest; an empty
        // tag opened nothing and needs no closing.
        if (!spans_[static_cast<size_t>(current_)].empty()) out.append("</span>");
        out.append(spans_[static_cast<size_t>(attribute)]);
        current_ = attribute;
    }

    void finishHead(OutputSink& out, std::string_view title) {
        appendEscaped(out, title);
        out.append("</title>\n<style>\nbody { background: #ffffff; }\n");
        out.append(htmlStyleSheet(options_.theme));
        out.append("</style>\n</head>\n<body>\n");
        titlePending_ = false;
    }

    RenderOptions options_;
    std::string spans_[256];
    bool titlePending_ = false;
    int current_ = kUnpaintedAttribute;
    LineProgress line_;
};

}  // namespace

std::string htmlStyleSheet(Theme theme) {
    // The light theme's page is black on white; the colour classes are the same.
    const std::string background = theme == Theme::Light ? "#ffffff" : hexColor(0);
    const std::string text = theme == Theme::Light ? "#000000" : hexColor(7);
    std::string css = "pre.kestrel { background: " + background + "; color: " + text +
                      "; padding: 0.5em; font-family: monospace; }\n";
    css += ".kestrel .ln { color: " + hexColor(8) + "; }\n";
    for (int color = 0; color < 16; ++color) {
        css += ".kestrel .f" + std::to_string(color) + " { color: " + hexColor(color) + "; }\n";
    }
    for (int color = 0; color < 16; ++color) {
        css +=
            ".kestrel .b" + std::to_string(color) + " { background: " + hexColor(color) + "; }\n";
    }
    return css;
}

std::unique_ptr<Renderer> makeHtmlRenderer(const RenderOptions& options) {
    return std::make_unique<HtmlRenderer>(options);
}

}  // namespace kestrel
