// The lines kestrel cat shows (-r/--line-range) and sets apart (-H/--highlight-line). A range is
// "A:B", "A:" (to the end), ":B" (from the start), "A:+N" (A and the N lines after it) or "N"
// (one line); lines count from 1, and several ranges add up.
#ifndef KESTREL_LINE_RANGES_H
#define KESTREL_LINE_RANGES_H

#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrel {

struct LineRange {
    long first = 1;
    long last = std::numeric_limits<long>::max();
};

// Empty on anything but the forms above, or a range whose end comes before its start.
std::optional<LineRange> parseLineRange(std::string_view text);

class LineSelection {
public:
    void add(LineRange range) { ranges_.push_back(range); }
    bool empty() const { return ranges_.empty(); }
    // Line number n (from 1) is in some range; with no range, all lines are (when allIfEmpty).
    bool contains(long n, bool allIfEmpty) const {
        if (ranges_.empty()) return allIfEmpty;
        for (const LineRange& r : ranges_)
            if (n >= r.first && n <= r.last) return true;
        return false;
    }
    // No line at or past n (from 1) is in any range, so reading may stop.
    bool endsBefore(long n) const {
        for (const LineRange& r : ranges_)
            if (r.last >= n) return false;
        return !ranges_.empty();
    }

private:
    std::vector<LineRange> ranges_;
};

}  // namespace kestrel

#endif
