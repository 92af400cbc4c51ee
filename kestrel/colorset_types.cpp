// Reading the type list of a colour set, and names its patterns fit (see colorset_types.h).
#include "kestrel/colorset_types.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace kestrel {
namespace {

// Scans a colour set as plain text for its type and include tags, and makes a sample file name
// from a type's pattern. readFileTypes goes through readTypesOf, which calls itself for each
// include and shares one set of paths and one result list, so types come out in the order their
// tags are met. sampleFileName strips the slashes and leaves the rest to sampleSequence and
// sampleItem, which call each other and share one index into the pattern. Names passed to
// startsWithName must be lower case, because only the text is lowered.
bool startsWithName(std::string_view text, size_t at, std::string_view name) {
    if (text.size() < at + name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != name[i]) return false;
    }
    size_t after = at + name.size();
    return after == text.size() || !std::isalnum(static_cast<unsigned char>(text[after]));
}

// Works in one pass, so what it has decoded is not decoded again: "&amp;lt;" gives "&lt;".
// Entities outside the table stay as written.
std::string decodeEntities(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool replaced = false;
        for (auto [entity, c] : kEntities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i];
    }
    return out;
}

// The value of attribute `name` in the start tag `tag` (names without case), or empty.
std::string attribute(std::string_view tag, std::string_view name) {
    for (size_t at = 0; at < tag.size(); ++at) {
        // The name must start the tag or follow white space, so asking for "name" does not match
        // inside "filename".
        if ((at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1]))) &&
            startsWithName(tag, at, name)) {
            size_t equals = tag.find_first_not_of(" \t\r\n", at + name.size());
            if (equals == std::string_view::npos || tag[equals] != '=') continue;
            size_t quote = tag.find_first_not_of(" \t\r\n", equals + 1);
            if (quote == std::string_view::npos || (tag[quote] != '"' && tag[quote] != '\''))
                continue;
            size_t close = tag.find(tag[quote], quote + 1);
            if (close == std::string_view::npos) return {};
            return decodeEntities(tag.substr(quote + 1, close - quote - 1));
        }
    }
    return {};
}

// The slash is kept so that a name can be appended directly; a path without one gives an empty
// directory, and names then stay relative to the working directory.
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Paths are compared as text, and at most 256 different ones are read, which also bounds the
// recursion.
void readTypesOf(const std::string& path, const std::string& directory, std::set<std::string>& seen,
                 std::vector<FileTypeInfo>& types) {
    // A file included twice (or in a cycle) is read once.
    if (!seen.insert(path).second || seen.size() > 256) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.compare(at, 4, "<!--") == 0) {
            // Tags inside a comment are skipped; one that is never closed ends the reading of this
            // file, with the types found so far kept.
            at = text.find("-->", at);
            if (at == std::string::npos) return;
            continue;
        }
        size_t end = text.find('>', at);
        if (end == std::string::npos) return;
        std::string_view tag(text.data() + at + 1, end - at - 1);
        if (startsWithName(tag, 0, "type")) {
            types.push_back(
                {attribute(tag, "name"), attribute(tag, "descr"), attribute(tag, "exts")});
        } else if (startsWithName(tag, 0, "include")) {
            std::string name = attribute(tag, "name");
            // The same directory is handed down at every depth, so an include within an included
            // file is also resolved against the main file's folder.
            if (!name.empty()) readTypesOf(directory + name, directory, seen, types);
        }
    }
}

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
    std::set<std::string> seen;
    readTypesOf(path, directoryOf(path), seen, types);
    return types;
}

std::string sampleFileName(std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == '/') {
        // The last slash is looked for, so that flags after it fall away: "/\.[ch]$/i" becomes
        // "\.[ch]$", which samples to ".c" and ends as "x.c". If the opening slash is the only
        // one, just that is removed.
        size_t close = pattern.rfind('/');
        pattern = close > 0 ? pattern.substr(1, close - 1) : pattern.substr(1);
    }
    size_t i = 0;
    std::string name;
    sampleSequence(pattern, i, name);
    // "x.c", not ".c": a name that is all extension could count as hidden or as no extension.
    if (name.empty() || name.front() == '.') name.insert(0, "x");
    return name;
}

}  // namespace kestrel
