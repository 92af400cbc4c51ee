// The viewer's search pattern: a POSIX extended regular expression, as less takes it, whose case
// counts as the -i / -I rules say. Matches are found within one line at a time.
#ifndef KESTREL_TEXT_SEARCH_H
#define KESTREL_TEXT_SEARCH_H

#include <regex.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel/less_options.h"

namespace kestrel {

struct TextMatch {
    size_t begin, end;  // byte columns of the line, end exclusive
};

class TextSearch {
public:
    // Compiles pattern; on a fault error says why and the result is empty.
    static std::unique_ptr<TextSearch> compile(const std::string& pattern, SearchCase rule,
                                               std::string& error);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    const std::string& pattern() const { return pattern_; }
    // The first match that starts at or after from. text may hold several lines: no match spans
    // a line end, and ^ holds after each. lineStart: whether from is at a line's start (by
    // default, only when it is 0).
    std::optional<TextMatch> findIn(std::string_view text, size_t from = 0) const {
        return findIn(text, from, from == 0);
    }
    std::optional<TextMatch> findIn(std::string_view text, size_t from, bool lineStart) const;
    // The last match that starts before `before`.
    std::optional<TextMatch> findLastIn(std::string_view line, size_t before) const;
    // Every match of the line, in order (for showing them).
    std::vector<TextMatch> allIn(std::string_view line) const;

private:
    TextSearch() = default;
    std::string pattern_;
    regex_t compiled_{};
    bool compiledOk_ = false;  // compiled_ holds a pattern to free
    bool literal_ = false;     // the pattern is plain bytes, found without the matcher
};

// Whether a pattern searched under rule ignores case (-i: only when it has no capitals).
bool ignoresCase(std::string_view pattern, SearchCase rule);

}  // namespace kestrel

#endif
