// The text of one open document as the client edits it: its lines, each without its line end,
// and the edits of didChange applied in place. Lines end at "\n", "\r\n" or a lone "\r", as
// clients count them; a text that ends with a line end has an empty last line after it. The
// plug-in reads the lines through LineSource, as it reads a file in kestrel's other commands.
#ifndef KESTREL_LSP_DOCUMENT_TEXT_H
#define KESTREL_LSP_DOCUMENT_TEXT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/line_source.h"
#include "kestrel/lsp/position_encoding.h"

namespace kestrel::lsp {

struct Position {
    size_t line = 0;
    size_t column = 0;  // in the client's encoding
};

class DocumentText final : public LineSource {
public:
    explicit DocumentText(std::string_view text);

    std::optional<std::string_view> line(long n) override {
        if (n < 0 || static_cast<size_t>(n) >= lines_.size()) return std::nullopt;
        return std::string_view(lines_[static_cast<size_t>(n)]);
    }
    size_t lineCount() const { return lines_.size(); }
    std::string_view lineText(size_t n) const { return lines_[n]; }

    // Replaces the text from start to end (a position past a line's end is its end, a line past
    // the last is the end of the text; a start after the end is swapped with it) by text.
    // Returns the first line whose text changed: the lines above it are as they were.
    size_t replace(Position start, Position end, std::string_view text, PositionEncoding encoding);

    // The whole text, line ends included.
    std::string text() const;

private:
    // The byte offset of a client position, clamped into the text.
    std::pair<size_t, size_t> locate(Position position, PositionEncoding encoding) const;

    std::vector<std::string> lines_;
    std::vector<std::string_view> endings_;  // "\n", "\r\n", "\r", or "" after the last line
};

}  // namespace kestrel::lsp

#endif
