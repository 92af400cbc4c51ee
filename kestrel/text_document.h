// The text an editor holds: the bytes of one file, read whole, and where each line begins.
// A line ends at "\n"; a "\r" right before it belongs to the line end, as editors of the plug-in's
// era treated CR LF. A last line without "\n" is a line; a file that ends in "\n" has no empty
// line after it.
#ifndef KESTREL_TEXT_DOCUMENT_H
#define KESTREL_TEXT_DOCUMENT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

class TextDocument {
public:
    // Reads path whole ("-" reads standard input). On failure error says what and why, in the
    // form "cannot read 'x.c': No such file or directory".
    static std::optional<TextDocument> load(const std::string& path, std::string& error);

    size_t lineCount() const { return lineStarts_.size(); }
    // Line n without its line end; n must be below lineCount().
    std::string_view line(size_t n) const {
        size_t begin = lineStarts_[n];
        return std::string_view(bytes_.data() + begin, lineLengths_[n]);
    }
    size_t longestLine(size_t first, size_t count) const;

private:
    explicit TextDocument(std::string bytes);

    std::string bytes_;
    std::vector<size_t> lineStarts_;
    std::vector<size_t> lineLengths_;
};

}  // namespace kestrel

#endif
