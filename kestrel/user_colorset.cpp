// Building and reusing the combined colour set (see user_colorset.h).
#include "kestrel/user_colorset.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kestrel/colorset_audit.h"
#include "kestrel/colorset_check.h"
#include "kestrel/user_config.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The user's description files, by name. The name colorset.hrc is the combined main file's own.
std::vector<fs::path> userDescriptions(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // Errors go to the error code instead of being thrown, so a folder that is missing or cannot
    // be opened gives an empty list. Subfolders are not entered.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == ".hrc" && path.filename() != "colorset.hrc" &&
            it->is_regular_file(error)) {
            files.push_back(path);
        }
    }
    // A directory is listed in no fixed order. Sorting makes the includes come out the same way
    // each time, a.hrc before b.hrc.
    std::sort(files.begin(), files.end());
    return files;
}

// The bytes are kept as they stand, with no line end translated. An empty file gives an empty
// string, which rootContent then turns down; only a file that cannot be opened gives nullopt.
std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped main file's elements: what stands between its root's start and end tags. Comments
// before the root may mention the root's name, so they are passed over.
std::optional<std::string> rootContent(const std::string& text) {
    // In "<?xml?><Prismel><type/></Prismel>" the "<" at 0 opens a declaration and is stepped over,
    // the one at 7 is the root. Its ">" is at 15 and the last "</" at 23, so the 7 characters from
    // 16 on, "<type/>", are the content.
    size_t at = 0;
    for (;;) {
        at = text.find('<', at);
        if (at == std::string::npos) return std::nullopt;
        if (text.compare(at, 4, "<!--") == 0) {
            at = text.find("-->", at);
            if (at == std::string::npos) return std::nullopt;
            continue;
        }
        if (text.compare(at, 2, "<?") == 0) {
            ++at;
            continue;
        }
        break;
    }
    const size_t start = text.find('>', at);
    const size_t end = text.rfind("</");
    if (start == std::string::npos || end == std::string::npos || end < start) return std::nullopt;
    return text.substr(start + 1, end - start - 1);
}

// Where the shipped types begin in its elements (past any comment): the user's files go there,
// after the named colours they use and before every type they may take a file name from.
size_t firstType(const std::string& content) {
    // A comment is left by jumping to its "-->", so a "<type" inside it does not count:
    // "<!--<type--><type/>" gives 12, not 4.
    for (size_t at = 0; (at = content.find('<', at)) != std::string::npos; ++at) {
        if (content.compare(at, 4, "<!--") == 0) {
            at = content.find("-->", at);
            if (at == std::string::npos) break;
        } else if (content.compare(at, 5, "<type") == 0) {
            return at;
        }
    }
    // With no type at all the includes go at the end of the content, still inside the root.
    return content.size();
}

bool build(const fs::path& folder, const fs::path& shipped, const std::vector<fs::path>& user,
           std::string& error) {
    // The shipped file is read before anything is created, so an unreadable set leaves no folder
    // behind.
    auto shippedText = readWhole(shipped);
    auto content = shippedText ? rootContent(*shippedText) : std::nullopt;
    if (!content) {
        error = "cannot read the colour set " + tool_options::quoteName(shipped.string());
        return false;
    }
    std::error_code failed;
    fs::create_directories(folder, failed);
    std::string includes = "\n<!-- the user's descriptions -->\n";
    for (const fs::path& file : user) {
        fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing, failed);
        // The bare file name is enough, as the copy lies in the same folder as the new
        // colorset.hrc.
        includes += "<include name=\"" + file.filename().string() + "\"/>\n";
    }
    content->insert(firstType(*content), includes + "\n");
    const fs::path shippedFolder = shipped.parent_path() / "hrc";
    if (!failed && fs::is_directory(shippedFolder, failed)) {
        fs::copy(shippedFolder, folder / "hrc",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed);
    }
    std::ofstream out(folder / "colorset.hrc", std::ios::binary | std::ios::trunc);
    // rootContent dropped the root's own tags and what stood before them, so the root is written
    // anew here.
    out << "<Prismel>" << *content << "</Prismel>\n";
    // Closing flushes the last bytes, so that a write failing only then still shows in the test of
    // out below.
    out.close();
    if (failed || !out) {
        error = "cannot write the combined colour set in " +
                tool_options::quoteName(folder.string()) + ": " +
                (failed ? failed.message() : std::string("write failed"));
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> combinedColorSetFolder(const std::string& shippedColorSet,
                                                  const std::string& userFolder,
                                                  std::string& error) {
    const std::vector<fs::path> user = userDescriptions(userFolder);
    // The error stays untouched here; that is how a caller tells "no descriptions" from a failure,
    // as both return nullopt.
    if (user.empty()) return std::nullopt;
    const std::string cache = kestrelCacheFolder();
    if (cache.empty()) {
        error = "no cache folder for the combined colour set (set XDG_CACHE_HOME or HOME)";
        return std::nullopt;
    }
    const std::string key =
        colorSetKey(shippedColorSet) + "-" + colorSetKey(userFolder + "/colorset.hrc");
    const fs::path folder = fs::path(cache) / "colorsets" / key;
    std::error_code ignored;
    // build writes colorset.hrc last and the folder gets this name only by the rename, so finding
    // the file means the set is complete.
    if (fs::is_regular_file(folder / "colorset.hrc", ignored)) return folder.string();
    // Built beside its place and renamed into it, so that a run never sees half a set.
    const fs::path building = folder.string() + ".building-" + std::to_string(::getpid());
    if (!build(building, shippedColorSet, user, error)) {
        fs::remove_all(building, ignored);
        return std::nullopt;
    }
    // The rename fails when another run has already put its full folder there. That does no harm:
    // this copy is removed, and the check below finds the other's, so the file decides and not the
    // rename's error.
    fs::rename(building, folder, ignored);
    fs::remove_all(building, ignored);
    if (!fs::is_regular_file(folder / "colorset.hrc", ignored)) {
        error =
            "cannot keep the combined colour set in " + tool_options::quoteName(folder.string());
        return std::nullopt;
    }
    return folder.string();
}

std::string userColorSetFolder(const std::string& pluginPath, std::string& warning) {
    std::error_code failed;
    // Symbolic links are resolved first, so the colour set is looked up from the module's real
    // place. A path that does not resolve gives an empty result without a warning.
    const fs::path module = fs::canonical(pluginPath, failed);
    if (failed) return {};
    return combinedColorSetFolder(colorSetPathFor(module.string()), userDescriptionFolder(),
                                  warning)
        .value_or("");
}

}  // namespace kestrel
