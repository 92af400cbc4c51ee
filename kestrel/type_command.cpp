// kestrel type: which type the plug-in chooses for each file, told by the same name and first
// line that "kestrel cat" hands it. The plug-in has no way to say which type it took, so the
// answer comes from prismel-check (installed beside kestrel), which runs the plug-in's own
// choice on the plug-in's colour set.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/colorset_check.h"
#include "kestrel/commands.h"
#include "kestrel/plugin_module.h"
#include "kestrel/user_colorset.h"
#include "project_version.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

extern char** environ;

namespace kestrel {
namespace {

// The options, read by the reader every tool shares; the table also makes --help.
constexpr tool_options::OptionSpec kOptions[] = {
    {"name", 0, "NAME", "the file name told to the plug-in instead of the path"},
    {"plugin", 0, "PATH", "the plug-in module whose colour set decides (default as for cat)"},
    {"help", 'h', "", "this text"},
    {"version", 'V', "", "the version"},
};

std::string typeUsage() {
    return "usage: kestrel type [OPTIONS] FILE...\n"
           "\n"
           "Prints, one line a file, \"FILE: NAME (DESCRIPTION)\": the type the plug-in chooses "
           "for it\n"
           "by its name and its first line, as \"kestrel cat\" shows it (\"default\" when none "
           "of the\n"
           "others fits). \"-\" reads the first line from standard input.\n"
           "\n" +
           tool_options::optionHelp(kOptions);
}

// The longest first line the plug-in looks at.
constexpr size_t kLongestFirstLine = 32767;

// The first line of a file without its line end; nullopt (error set) when it cannot be read.
std::optional<std::string> firstLine(const std::string& path, std::string& error) {
    std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::string line;
    int c;
    while (line.size() < kLongestFirstLine && (c = std::fgetc(in)) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    const bool failed = std::ferror(in) != 0;
    if (in != stdin) std::fclose(in);
    if (failed) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A NUL would end the line where the plug-in reads it too.
    if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
    return line;
}

std::string checkerPath() {
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string exe(self, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1) + "prismel-check";
}

// Runs prismel-check --which-type over the questions; its output lines, or nullopt.
std::optional<std::vector<std::string>> askChecker(const std::string& colorSet,
                                                   const std::vector<std::string>& names,
                                                   const std::vector<std::string>& lines) {
    const std::string checker = checkerPath();
    if (checker.empty() || ::access(checker.c_str(), X_OK) != 0) {
        reportError("type: prismel-check is not beside kestrel (" + checker + ")");
        return std::nullopt;
    }
    std::vector<std::string> words{checker};
    for (size_t i = 0; i < names.size(); ++i) {
        words.push_back("--which-type");
        words.push_back(names[i]);
        words.push_back(lines[i]);
    }
    words.push_back(colorSet);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, checker.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        reportError("type: cannot run " + checker + ": " + std::strerror(spawned));
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    std::vector<std::string> answers;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        answers.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (answers.size() != names.size()) return std::nullopt;
    return answers;
}

// "NAME<TAB>DESCRIPTION" as "NAME (DESCRIPTION)"; "-" (no type at all) as "none".
std::string shownType(const std::string& answer) {
    if (answer == "-") return "none (no type fits)";
    size_t tab = answer.find('\t');
    if (tab == std::string::npos) return answer;
    return answer.substr(0, tab) + " (" + answer.substr(tab + 1) + ")";
}

}  // namespace

int runType(const std::vector<std::string>& args) {
    std::string error;
    auto parsed = tool_options::readCommandLine(kOptions, args, error);
    if (!parsed) {
        reportError("type: " + error + " (try 'kestrel type --help')");
        return kExitUsage;
    }
    std::optional<std::string> name;
    std::string pluginPath = defaultPluginPath();
    for (const tool_options::GivenOption& option : parsed->options) {
        if (option.is("help")) {
            std::fputs(typeUsage().c_str(), stdout);
            return kExitOk;
        }
        if (option.is("version")) {
            std::printf("kestrel %s\n", PROJECT_VERSION_TEXT);
            return kExitOk;
        }
        if (option.is("name")) {
            name = option.value;
        } else {
            pluginPath = option.value;
        }
    }
    if (parsed->operands.empty()) {
        reportError("type: no file given (try 'kestrel type --help')");
        return kExitUsage;
    }
    // The colour set kestrel cat shows with: the user's descriptions added, when there are any.
    const std::string userFolder = userColorSetFolder(pluginPath, error);
    if (!error.empty()) reportWarning(error + "; your descriptions are left out");
    const std::string colorSet =
        userFolder.empty() ? colorSetPathFor(pluginPath) : userFolder + "/colorset.hrc";
    if (auto problem = colorSetProblem(colorSet)) {
        reportError("type: cannot use the colour set " + tool_options::quoteName(colorSet) + ": " +
                    *problem);
        return kExitPluginError;
    }
    int status = kExitOk;
    std::vector<std::string> files, names, lines;
    for (const std::string& path : parsed->operands) {
        auto line = firstLine(path, error);
        if (!line) {
            reportError(error);
            status = kExitFileError;
            continue;
        }
        files.push_back(path);
        names.push_back(name ? *name : path);
        lines.push_back(*line);
    }
    if (files.empty()) return status;
    auto answers = askChecker(colorSet, names, lines);
    if (!answers) {
        reportError("type: prismel-check could not say which type the files have");
        return kExitPluginError;
    }
    for (size_t i = 0; i < files.size(); ++i)
        std::printf("%s: %s\n", tool_options::harmlessName(files[i]).c_str(),
                    shownType((*answers)[i]).c_str());
    return std::fflush(stdout) == 0 ? status : kExitFileError;
}

}  // namespace kestrel
