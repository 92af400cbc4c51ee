// Reading kestrel's config file (see user_config.h).
#include "kestrel/user_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts; an empty or relative value falls through to HOME.
    if (xdg != nullptr && *xdg == '/') return std::string(xdg) + "/kestrel";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/kestrel";
}

// Stripping "\r" lets a file with CRLF line ends read like any other. The result is a view into
// the caller's text and lasts only as long as that does.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string configFilePath() {
    const char* given = std::getenv("KESTREL_CONFIG");
    if (given != nullptr && *given != '\0') return given;
    return configFolder() + "/config";
}

// KESTREL_CONFIG moves the config file alone, not this folder.
std::string userDescriptionFolder() { return configFolder() + "/hrc"; }

// Words are appended as the lines are read, so those before a bad line are already in words when
// the result is false.
bool readConfigWords(const std::string& path, std::vector<std::string>& words, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = "cannot read the config file " + tool_options::quoteName(path) + ": " +
                std::strerror(errno);
        return false;
    }
    std::string text;
    // Blank and comment lines are counted too, so the number in an error is the one an editor
    // shows.
    for (long number = 1; std::getline(in, text); ++number) {
        const std::string_view line = trimmed(text);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() != '-') {
            error = "config file " + tool_options::quoteName(path) + " line " +
                    std::to_string(number) + ": " + tool_options::quoteName(line) +
                    " is not an option";
            return false;
        }
        // "--opt value": the rest of the line is the one value, blanks and all.
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string_view::npos) {
            words.emplace_back(line);
        } else {
            words.emplace_back(line.substr(0, blank));
            // "--name   a b" becomes "--name" and "a b". The value is never empty, since the
            // trimmed line ends in a character that is not a blank.
            words.emplace_back(trimmed(line.substr(blank)));
        }
    }
    return true;
}

}  // namespace kestrel
