// Reading line ranges (see line_ranges.h).
#include "kestrel/line_ranges.h"

#include "tools/options/option_table.h"

namespace kestrel {

std::optional<LineRange> parseLineRange(std::string_view text) {
    // Half of the largest long, so that the start plus the count of "A:+N" cannot overflow.
    constexpr long kMax = std::numeric_limits<long>::max() / 2;
    auto number = [&](std::string_view digits) {
        return tool_options::parseInteger(digits, 1, kMax);
    };
    const size_t colon = text.find(':');
    // A side left out keeps its default: "5:" runs from 5 to the largest long, ":5" from 1 to 5.
    LineRange range;
    if (colon == std::string_view::npos) {
        auto line = number(text);
        if (!line) return std::nullopt;
        return LineRange{*line, *line};
    }
    std::string_view head = text.substr(0, colon);
    std::string_view tail = text.substr(colon + 1);
    if (head.empty() && tail.empty()) return std::nullopt;
    if (!head.empty()) {
        auto first = number(head);
        if (!first) return std::nullopt;
        range.first = *first;
    }
    if (!tail.empty() && tail.front() == '+') {
        auto count = tool_options::parseInteger(tail.substr(1), 0, kMax);
        if (!count || head.empty()) return std::nullopt;
        range.last = range.first + *count;
    } else if (!tail.empty()) {
        auto last = number(tail);
        // "5:5" passes, "5:3" does not.
        if (!last || *last < range.first) return std::nullopt;
        range.last = *last;
    }
    return range;
}

}  // namespace kestrel
