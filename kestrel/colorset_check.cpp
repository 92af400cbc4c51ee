// Looking at the colour set beside the plug-in (see colorset_check.h).
#include "kestrel/colorset_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "kestrel/text_document.h"

namespace kestrel {

std::string colorSetPathFor(const std::string& modulePath) {
    size_t slash = modulePath.find_last_of("/\\");
    if (slash == std::string::npos) return "colorset.hrc";
    return modulePath.substr(0, slash + 1) + "colorset.hrc";
}

std::optional<std::string> colorSetProblem(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::string(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return std::string("it is not a regular file");
    if (info.st_size == 0) return std::string("it is empty");
    std::string error;
    auto text = TextDocument::load(path, error);
    if (!text) return error;
    // The plug-in needs a top-level "Prismel" element with its end tag; names ignore case.
    std::string lower;
    for (size_t n = 0; n < text->lineCount(); ++n) {
        for (char c : text->line(n))
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lower += '\n';
    }
    if (lower.find("<prismel") == std::string::npos ||
        lower.find("</prismel") == std::string::npos) {
        return std::string("it has no Prismel element");
    }
    return std::nullopt;
}

}  // namespace kestrel
