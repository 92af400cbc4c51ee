// Plain output: the lines laid out as the other forms show them (tabs expanded, control and
// stray bytes made visible), without colour.
#include "kestrel/glyphs.h"
#include "kestrel/renderer.h"

namespace kestrel {
namespace {

class PlainRenderer final : public Renderer {
public:
    explicit PlainRenderer(const RenderOptions& options) : tab_(options.tab) {}

    void line(OutputSink& out, std::string_view text, std::span<const Cell>) override {
        char scratch[5];
        long column = 0;
        size_t plain = 0;  // start of the run of printable bytes not yet written
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c < 0x7F) {
                ++i;
                ++column;
                continue;
            }
            out.append(text.substr(plain, i - plain));
            Glyph glyph = glyphAt(text, i, column, tab_, scratch);
            out.append(glyph.shown);
            column += glyph.width;
            i += static_cast<size_t>(glyph.bytes);
            plain = i;
        }
        out.append(text.substr(plain));
        out.append('\n');
    }

private:
    int tab_;
};

}  // namespace

std::unique_ptr<Renderer> makePlainRenderer(const RenderOptions& options) {
    return std::make_unique<PlainRenderer>(options);
}

}  // namespace kestrel
