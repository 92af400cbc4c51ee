// The lines that match a pattern, as the viewer's & shows them: line n of the filter is the n-th
// matching line of the file. Matching lines are found as far as they are asked for, so a filter
// on a large file shows its first page at once. A line matches by its text as shown (colour
// codes and overstrikes taken out).
#ifndef KESTREL_FILTERED_LINES_H
#define KESTREL_FILTERED_LINES_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/line_numbering.h"
#include "kestrel/line_source.h"
#include "kestrel/text_search.h"

namespace kestrel {

class FilteredLines final : public LineSource {
public:
    // The lines of numbering (by the file's own numbers) that keep matches.
    FilteredLines(LineNumbering& numbering, std::unique_ptr<TextSearch> keep)
        : numbering_(numbering), keep_(std::move(keep)) {}

    std::optional<std::string_view> line(long n) override;
    // Where line n starts in the file, and its number there.
    std::optional<size_t> start(long n);
    std::optional<long> fileLine(long n);
    // The last matching line (finds them all); 0 when none.
    long lastLine();
    const std::string& pattern() const { return keep_->pattern(); }
    // The text changed: matches are looked for again.
    void restart() {
        found_.clear();
        next_ = 0;
    }

private:
    // Looks on until n + 1 matching lines are known or the file ends; true when they are.
    bool findUpTo(long n);

    LineNumbering& numbering_;
    std::unique_ptr<TextSearch> keep_;
    std::vector<long> found_;  // file numbers of the matching lines found so far
    long next_ = 0;            // the next file line to look at
};

}  // namespace kestrel

#endif
