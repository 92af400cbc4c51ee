// --map-syntax GLOB:TYPE: names the colour set does not know, given a type by the user
// ("*.conf:nginx", "Jenkinsfile:groovy"). A glob without "/" is matched against the file's own
// name, one with "/" against the path as given; the last mapping that fits wins, as later
// options override earlier ones (the config's come first).
#ifndef KESTREL_SYNTAX_MAP_H
#define KESTREL_SYNTAX_MAP_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

struct SyntaxMapping {
    std::string glob;
    std::string type;
};

// Empty unless the text is GLOB:TYPE with both parts (split at the last ':').
std::optional<SyntaxMapping> parseSyntaxMapping(std::string_view text);

// The type the mappings give the path, if any.
std::optional<std::string> mappedType(const std::vector<SyntaxMapping>& mappings,
                                      std::string_view path);

}  // namespace kestrel

#endif
