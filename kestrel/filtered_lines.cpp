// The matching lines of a file (see filtered_lines.h).
#include "kestrel/filtered_lines.h"

#include <climits>

#include "kestrel/styled_line.h"

namespace kestrel {

// Turns a filter position into a file line through found_, which findUpTo extends from next_ only
// as far as a caller asks, so a line already tested is not tested again before restart().
bool FilteredLines::findUpTo(long n) {
    while (static_cast<long>(found_.size()) <= n) {
        auto text = numbering_.line(next_);
        if (!text) return false;
        const bool styled = hasTerminalMarkup(*text);
        // Held in a local because findIn gets only a view of it.
        const std::string decoded = styled ? decodeStyledLine(*text).text : std::string();
        if (keep_->findIn(styled ? std::string_view(decoded) : *text)) found_.push_back(next_);
        ++next_;
    }
    return true;
}

std::optional<std::string_view> FilteredLines::line(long n) {
    if (n < 0 || !findUpTo(n)) return std::nullopt;
    return numbering_.line(found_[static_cast<size_t>(n)]);
}

std::optional<size_t> FilteredLines::start(long n) {
    if (n < 0 || !findUpTo(n)) return std::nullopt;
    return numbering_.start(found_[static_cast<size_t>(n)]);
}

std::optional<long> FilteredLines::fileLine(long n) {
    if (n < 0 || !findUpTo(n)) return std::nullopt;
    return found_[static_cast<size_t>(n)];
}

long FilteredLines::lastLine() {
    // found_ cannot grow to this size, so the scan stops only when numbering_ has no further line.
    findUpTo(LONG_MAX - 1);
    return found_.empty() ? 0 : static_cast<long>(found_.size()) - 1;
}

}  // namespace kestrel
