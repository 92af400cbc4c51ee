// The attribute dump for tests and tools: one output line per input line, holding for every
// byte column the attribute byte the host holds after painting, as two lower-case hex digits
// without separators ("00" where nothing painted). Columns past the text are not shown.
#include "kestrel/renderer.h"

namespace kestrel {
namespace {

class AttrsRenderer final : public Renderer {
public:
    void beginLine(OutputSink&, const LineInfo&) override {}

    void text(OutputSink& out, std::string_view text, std::span<const Cell> cells) override {
        static constexpr char kHex[] = "0123456789abcdef";
        char pair[2];
        for (size_t i = 0; i < text.size(); ++i) {
            uint8_t attribute = cellAttribute(cellAt(cells, i));
            pair[0] = kHex[attribute >> 4];
            pair[1] = kHex[attribute & 15];
            out.append(std::string_view(pair, 2));
        }
    }

    void endLine(OutputSink& out, std::string_view) override { out.append('\n'); }
};

}  // namespace

std::unique_ptr<Renderer> makeAttrsRenderer() { return std::make_unique<AttrsRenderer>(); }

}  // namespace kestrel
