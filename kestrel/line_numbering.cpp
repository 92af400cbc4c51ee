// File numbers or numbers around an anchor (see line_numbering.h).
#include "kestrel/line_numbering.h"

#include <algorithm>

namespace kestrel {

// Answers for line starts and numbers either straight from the mapped text's index or, once
// anchored, from starts_, an unbroken run of line starts around the anchor. start() lengthens that
// run one line at a time towards the number asked for, while numberOf() counts line ends outside
// it and leaves it as it is. line() and fileNumber() build on start().
void LineNumbering::anchorAt(size_t offset) {
    anchored_ = true;
    starts_.assign(1, text_.lineStartOf(offset));
    first_ = kAnchorNumber;
}

std::optional<size_t> LineNumbering::start(long n) {
    if (!anchored_) return text_.lineStart(n);
    if (n == 0) return text_.bytes().empty() ? std::nullopt : std::optional<size_t>(0);
    if (n < 1) return std::nullopt;
    while (n < first_) {
        auto previous = text_.previousLineStart(starts_.front());
        if (!previous) return std::nullopt;
        starts_.push_front(*previous);
        --first_;
    }
    while (n >= first_ + static_cast<long>(starts_.size())) {
        auto next = text_.nextLineStart(starts_.back());
        if (!next) return std::nullopt;
        starts_.push_back(*next);
    }
    return starts_[static_cast<size_t>(n - first_)];
}

std::optional<std::string_view> LineNumbering::line(long n) {
    auto at = start(n);
    if (!at) return std::nullopt;
    return text_.lineFrom(*at);
}

long LineNumbering::numberOf(size_t offset) {
    if (!anchored_) return text_.lineOf(offset);
    const size_t lineStart = text_.lineStartOf(offset);
    // With first_ at 100 and three line ends between this line's start and the front of the run,
    // the line is number 97.
    if (lineStart < starts_.front())
        return first_ - text_.lineEndsBetween(lineStart, starts_.front());
    if (lineStart > starts_.back()) {
        return first_ + static_cast<long>(starts_.size()) - 1 +
               text_.lineEndsBetween(starts_.back(), lineStart);
    }
    auto found = std::lower_bound(starts_.begin(), starts_.end(), lineStart);
    return first_ + static_cast<long>(found - starts_.begin());
}

std::optional<long> LineNumbering::fileNumber(long n) {
    if (!anchored_) return n;
    if (n == 0) return 0;
    auto at = start(n);
    if (!at) return std::nullopt;
    return text_.knownLineOf(*at);
}

long LineNumbering::lastLine() {
    // An empty file has a count of 0, and max turns the resulting -1 into 0.
    if (!anchored_) return std::max(0L, text_.lineCount() - 1);
    return numberOf(text_.bytes().empty() ? 0 : text_.bytes().size() - 1);
}

}  // namespace kestrel
