// Matching file names against --map-syntax globs (see syntax_map.h).
#include "kestrel/syntax_map.h"

#include <fnmatch.h>

namespace kestrel {

// Splits a GLOB:TYPE text into its parts and finds the type for a path by trying the globs with
// fnmatch, from the last mapping back to the first.
std::optional<SyntaxMapping> parseSyntaxMapping(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return std::nullopt;
    return SyntaxMapping{std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

std::optional<std::string> mappedType(const std::vector<SyntaxMapping>& mappings,
                                      std::string_view path) {
    const std::string whole(path);
    const size_t slash = whole.rfind('/');
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    for (auto it = mappings.rbegin(); it != mappings.rend(); ++it) {
        const bool byPath = it->glob.find('/') != std::string::npos;
        const std::string& subject = byPath ? whole : name;
        if (::fnmatch(it->glob.c_str(), subject.c_str(), byPath ? FNM_PATHNAME : 0) == 0)
            return it->type;
    }
    return std::nullopt;
}

}  // namespace kestrel
