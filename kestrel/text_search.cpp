// Searching lines with a POSIX extended regular expression (see text_search.h).
#include "kestrel/text_search.h"

#include <cctype>

namespace kestrel {

// Compiles a pattern and finds its matches as byte ranges of a line. ignoresCase settles the case
// rule at compile time, and compile also decides whether findIn can use a plain byte search in
// place of regexec. findLastIn and allIn call findIn again and again, each time from the end of
// the match before. Offsets count from the start of the line, wherever the search began.
bool ignoresCase(std::string_view pattern, SearchCase rule) {
    if (rule == SearchCase::Ignore) return true;
    if (rule == SearchCase::Exact) return false;
    for (char c : pattern) {
        if (std::isupper(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::unique_ptr<TextSearch> TextSearch::compile(const std::string& pattern, SearchCase rule,
                                                std::string& error) {
    std::unique_ptr<TextSearch> search(new TextSearch());
    // REG_NEWLINE: a text of many lines is searched as lines.
    int flags = REG_EXTENDED | REG_NEWLINE;
    if (ignoresCase(pattern, rule)) flags |= REG_ICASE;
    const int fault = ::regcomp(&search->compiled_, pattern.c_str(), flags);
    if (fault != 0) {
        char why[256];
        ::regerror(fault, &search->compiled_, why, sizeof why);
        error = why;
        return nullptr;
    }
    search->pattern_ = pattern;
    // Set only once regcomp has succeeded: on the failure path above, the destructor must not free
    // compiled_.
    search->compiledOk_ = true;
    // A pattern of plain characters, case heeded, is looked for as bytes: many times faster
    // than the matcher through a large file.
    search->literal_ = !(flags & REG_ICASE) && !pattern.empty() &&
                       pattern.find_first_of(".[]()*+?{}|^$\\\n") == std::string::npos;
    return search;
}

TextSearch::~TextSearch() {
    if (compiledOk_) ::regfree(&compiled_);
}

std::optional<TextMatch> TextSearch::findIn(std::string_view line, size_t from,
                                            bool lineStart) const {
    // A from equal to the size is let through, since "$" or an empty match can still fit there.
    if (from > line.size()) return std::nullopt;
    if (literal_) {
        const size_t at = line.find(pattern_, from);
        if (at == std::string_view::npos) return std::nullopt;
        return TextMatch{at, at + pattern_.size()};
    }
    // The line is not NUL-terminated: REG_STARTEND gives its bounds.
    regmatch_t match[1];
    match[0].rm_so = static_cast<regoff_t>(from);
    match[0].rm_eo = static_cast<regoff_t>(line.size());
    // Without REG_NOTBOL, "^" would fit at from in the middle of a line.
    const int flags = REG_STARTEND | (lineStart ? 0 : REG_NOTBOL);
    // An empty view may have a null data pointer; "" gives regexec a real one.
    if (::regexec(&compiled_, line.empty() ? "" : line.data(), 1, match, flags) != 0)
        return std::nullopt;
    return TextMatch{static_cast<size_t>(match[0].rm_so), static_cast<size_t>(match[0].rm_eo)};
}

std::optional<TextMatch> TextSearch::findLastIn(std::string_view line, size_t before) const {
    std::optional<TextMatch> last;
    for (size_t from = 0; from <= line.size();) {
        auto found = findIn(line, from);
        if (!found || found->begin >= before) break;
        last = found;
        // An empty match moves on by one byte, or the same one would be found forever.
        from = found->end > found->begin ? found->end : found->begin + 1;
    }
    return last;
}

std::vector<TextMatch> TextSearch::allIn(std::string_view line) const {
    std::vector<TextMatch> matches;
    for (size_t from = 0; from < line.size();) {
        auto found = findIn(line, from);
        if (!found) break;
        // Empty matches have nothing to show and are left out: "x*" on "axb" gives only the range
        // 1 to 2.
        if (found->end > found->begin) matches.push_back(*found);
        from = found->end > found->begin ? found->end : found->begin + 1;
    }
    return matches;
}

}  // namespace kestrel
