// Running prismel-check beside kestrel (see colorset_audit.h).
#include "kestrel/colorset_audit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "kestrel/checker_process.h"

namespace kestrel {
// The files of a colour set: the description files (*.hrc) in the main file's folder and the
// folders right below (they are named relative to the main file), with their sizes and change
// times. Other files there (the plug-in, a build's libraries) change without the colour set.
std::string colorSetKey(const std::string& colorSetPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path main = fs::absolute(colorSetPath, error);
    std::vector<std::string> entries;
    fs::recursive_directory_iterator walk(main.parent_path(),
                                          fs::directory_options::skip_permission_denied, error);
    for (size_t count = 0; !error && walk != fs::recursive_directory_iterator() && count < 512;
         walk.increment(error), ++count) {
        if (walk.depth() >= 1) walk.disable_recursion_pending();
        std::string extension = walk->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        struct stat info {};
        if (extension != ".hrc" || ::stat(walk->path().c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        entries.push_back(walk->path().string() + " " + std::to_string(info.st_size) + " " +
                          std::to_string(info.st_mtim.tv_sec) + "." +
                          std::to_string(info.st_mtim.tv_nsec));
    }
    std::sort(entries.begin(), entries.end());
    std::string joined = main.string();
    for (const std::string& entry : entries) joined += "\n" + entry;
    return std::to_string(std::hash<std::string>()(joined)) + "-" + std::to_string(joined.size());
}

std::string kestrelCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache != nullptr && *cache == '/') return std::string(cache) + "/kestrel";
    if (home != nullptr && *home == '/') return std::string(home) + "/.cache/kestrel";
    return {};
}

namespace {

std::string cacheFileName() {
    const std::string folder = kestrelCacheFolder();
    return folder.empty() ? folder : folder + "/colorset-checks";
}

// The counts kept so far: one line per colour set, "KEY COUNT", the latest last.
std::optional<long> lookUp(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::optional<long> found;
    for (std::string line; std::getline(in, line);) {
        size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(0, blank, key) == 0)
            found = std::atol(line.c_str() + blank + 1);
    }
    return found;
}

// Adds a count, keeping the last 64 (a new file is renamed over the old, so that runs at the
// same time never see half a file).
void remember(const std::string& file, const std::string& key, long count) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(file).parent_path(), error);
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size() + 1, key + " ") != 0) lines.push_back(line);
    }
    lines.push_back(key + " " + std::to_string(count));
    if (lines.size() > 64) lines.erase(lines.begin(), lines.end() - 64);
    const std::string temporary = file + "." + std::to_string(::getpid());
    {
        std::ofstream out(temporary);
        for (const std::string& line : lines) out << line << "\n";
        if (!out) return;
    }
    fs::rename(temporary, file, error);
    if (error) fs::remove(temporary, error);
}

}  // namespace

ColorSetAudit::ColorSetAudit(const std::string& colorSetPath) : colorSetPath_(colorSetPath) {
    cacheFile_ = cacheFileName();
    key_ = colorSetKey(colorSetPath);
    if (!cacheFile_.empty()) cached_ = lookUp(cacheFile_, key_);
    if (cached_) return;
    std::string error;  // no check, no report: the audit only adds to what is shown
    auto child = startChecker({colorSetPath_}, true, error);
    if (!child) return;
    child_ = child->pid;
    output_ = child->output;
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
}

ColorSetAudit::~ColorSetAudit() {
    if (output_ >= 0) ::close(output_);
    if (child_ > 0) {
        // Not waited for in vain: a closed pipe ends the child soon, and it must not stay a zombie.
        ::waitpid(child_, nullptr, 0);
    }
}

std::optional<std::string> ColorSetAudit::report(bool wait) {
    if (reported_) return std::nullopt;
    std::optional<long> problems = cached_ ? cached_ : finish(wait);
    if (!problems) return std::nullopt;
    reported_ = true;
    if (*problems == 0) return std::nullopt;
    return "colour set has " + std::to_string(*problems) +
           (*problems == 1 ? " problem" : " problems") + "; run prismel-check " + colorSetPath_;
}

// The count of prismel-check's messages once it has ended; nothing while it runs (unless wait)
// or when it could not check.
std::optional<long> ColorSetAudit::finish(bool wait) {
    if (child_ <= 0) return std::nullopt;
    if (wait) {
        int flags = ::fcntl(output_, F_GETFL);
        ::fcntl(output_, F_SETFL, flags & ~O_NONBLOCK);
    }
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n > 0) {
            text_.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;  // nothing more ready yet
        break;                           // the end of its output
    }
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_) status = 0;
    child_ = -1;
    // Exit 0: no message; 1: the load log's messages, one a line on standard output; anything
    // else: it could not check (the colour set did not load, which kestrel reports itself).
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
    long problems = std::count(text_.begin(), text_.end(), '\n');
    if (!text_.empty() && text_.back() != '\n') ++problems;
    if (WEXITSTATUS(status) == 0) problems = 0;
    if (!cacheFile_.empty()) remember(cacheFile_, key_, problems);
    return problems;
}

}  // namespace kestrel
