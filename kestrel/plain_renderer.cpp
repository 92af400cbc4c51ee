// Plain output: the file's bytes as they are, line ends included (CR LF stays CR LF, a last line
// without a line end stays without one), so that plain output is the file itself. Only when the
// output is a terminal are control bytes shown in their visible forms, so that a file cannot
// drive the terminal.
#include "kestrel/glyphs.h"
#include "kestrel/renderer.h"
#include "kestrel/visible_marks.h"

namespace kestrel {
namespace {

class PlainRenderer final : public Renderer {
public:
    explicit PlainRenderer(const RenderOptions& options) : options_(options) {}

    void beginFile(OutputSink& out, std::string_view name, bool) override {
        out.append(headerLines(options_.decorations, name, options_.width));
    }
    void endFile(OutputSink& out) override {
        out.append(footerLines(options_.decorations, options_.width));
    }

    void beginLine(OutputSink& out, const LineInfo& info) override {
        column_ = 0;
        out.append(decoratedGutter(options_.decorations, info));
    }

    void text(OutputSink& out, std::string_view text, std::span<const Cell>) override {
        if (!options_.terminal && !options_.showAll && !options_.expandTabs) {
            out.append(text);
            return;
        }
        GlyphScratch scratch;
        size_t plain = 0;  // start of the run of printable bytes not yet written
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            const bool kept = c >= 0x20 && c < 0x7F && !(options_.showAll && c == ' ');
            // Off a terminal only what the options change is changed.
            const bool shownAsIs = !options_.terminal && !options_.showAll && c != '\t';
            if (kept || shownAsIs) {
                ++i;
                ++column_;
                continue;
            }
            out.append(text.substr(plain, i - plain));
            Glyph glyph = shownGlyph(text, i, column_, options_, scratch);
            out.append(glyph.shown);
            column_ += glyph.width;
            i += static_cast<size_t>(glyph.bytes);
            plain = i;
        }
        out.append(text.substr(plain));
    }

    void endLine(OutputSink& out, std::string_view ending) override {
        if (options_.showAll) {
            out.append(lineEndMark(ending));
            out.append("\n");
            return;
        }
        out.append(options_.terminal ? std::string_view("\n") : ending);
    }

private:
    RenderOptions options_;
    long column_ = 0;
};

}  // namespace

std::unique_ptr<Renderer> makePlainRenderer(const RenderOptions& options) {
    return std::make_unique<PlainRenderer>(options);
}

}  // namespace kestrel
