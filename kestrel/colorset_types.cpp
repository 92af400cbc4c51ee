// The type list of a colour set, as prismel-check reads it, and names its patterns fit (see
// colorset_types.h).
#include "kestrel/colorset_types.h"

#include "kestrel/checker_process.h"

namespace kestrel {
namespace {

// Writes a string the item at pattern[i] fits and moves i past the item.
void sampleItem(std::string_view pattern, size_t& i, std::string& out);

// A sequence of items up to the end, a ')' or a '|'; the rest of an alternation is skipped.
void sampleSequence(std::string_view pattern, size_t& i, std::string& out) {
    while (i < pattern.size() && pattern[i] != ')' && pattern[i] != '|') {
        std::string item;
        sampleItem(pattern, i, item);
        // sampleItem has moved i past the item, so a quantifier would be here. Zero repeats
        // satisfy '?' and '*', so their item is dropped, while '+' needs it once: "ab?c+" gives
        // "ac".
        char quantifier = i < pattern.size() ? pattern[i] : '\0';
        if (quantifier == '?' || quantifier == '*' || quantifier == '+') {
            ++i;
            if (quantifier == '+') out += item;
        } else {
            out += item;
        }
    }
    // Skip the other alternatives of this level.
    int depth = 0;
    // Stops on the ')' that closes this level and leaves it for sampleItem to step over. In
    // "(c|h)x" the first alternative gives "c", "|h" is passed over here, and "x" is still to
    // come. At the top level this runs to the end of the pattern.
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '\\') {
            // An escaped bracket must not change depth. A backslash at the very end moves i one
            // past the size, so callers test i with < and not for equality.
            i += 2;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') {
            if (depth == 0) return;
            --depth;
        }
        ++i;
    }
}

// Needs i to be inside the pattern, since the first character is read unchecked.
void sampleItem(std::string_view pattern, size_t& i, std::string& out) {
    char c = pattern[i++];
    switch (c) {
        case '^':
        case '$': return;
        case '.': out += 'x'; return;
        case '(':
            sampleSequence(pattern, i, out);
            if (i < pattern.size()) ++i;  // ')'
            return;
        case '[': {
            bool negated = i < pattern.size() && pattern[i] == '^';
            if (negated) ++i;
            char first = 'x';
            // A negated class counts as taken from the start, so its members are passed over and
            // 'x' stays; "[ch]" gives 'c'.
            bool taken = negated;
            for (; i < pattern.size() && pattern[i] != ']'; ++i) {
                if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
                if (!taken) first = pattern[i];
                taken = true;
            }
            if (i < pattern.size()) ++i;
            out += first;
            return;
        }
        case '\\': {
            if (i >= pattern.size()) return;
            char e = pattern[i++];
            // Word boundaries, like the anchors above, match a position and add no character.
            if (e == 'b' || e == 'B') return;
            if (e == 'd') e = '0';
            if (e == 'w') e = 'x';
            if (e == 's') e = ' ';
            out += e;
            return;
        }
        default: out += c;
    }
}

}  // namespace

std::vector<FileTypeInfo> readFileTypes(const std::string& path) {
    std::vector<FileTypeInfo> types;
    std::string error;
    auto run = runChecker({"--list-types", path}, true, error);
    if (!run || run->exitStatus != 0) return types;
    for (const std::string& line : outputLines(run->output)) {
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) continue;
        types.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                         line.substr(second + 1)});
    }
    return types;
}

std::string sampleFileName(std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == '/') {
        size_t close = pattern.rfind('/');
        pattern = close > 0 ? pattern.substr(1, close - 1) : pattern.substr(1);
    }
    size_t i = 0;
    std::string name;
    sampleSequence(pattern, i, name);
    // "x.c", not ".c": a name that is all extension could count as hidden or as no extension.
    if (name.empty() || name.front() == '.') name = "x" + name;
    return name;
}

}  // namespace kestrel
