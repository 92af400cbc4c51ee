// kestrel type: which type the plug-in chooses for each file, told by the same name and first
// line that "kestrel cat" hands it. The plug-in has no way to say which type it took, so the
// answer comes from prismel-check (installed beside kestrel), which runs the plug-in's own
// choice on the plug-in's colour set.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/checker_process.h"
#include "kestrel/colorset_check.h"
#include "kestrel/commands.h"
#include "kestrel/plugin_module.h"
#include "kestrel/user_colorset.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

// The options, read by the reader every tool shares; the table also makes --help.
constexpr tool_options::OptionSpec kOptions[] = {
    {"name", 0, "NAME", "the file name told to the plug-in instead of the path"},
    {"plugin", 0, "PATH", "the plug-in module whose colour set decides (default as for cat)"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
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

// Runs prismel-check --which-type over the questions; its output lines, or nullopt.
std::optional<std::vector<std::string>> askChecker(const std::string& colorSet,
                                                   const std::vector<std::string>& names,
                                                   const std::vector<std::string>& lines) {
    std::vector<std::string> arguments;
    for (size_t i = 0; i < names.size(); ++i) {
        arguments.push_back("--which-type");
        arguments.push_back(names[i]);
        arguments.push_back(lines[i]);
    }
    arguments.push_back(colorSet);
    std::string error;
    auto run = runChecker(arguments, false, error);
    if (!run) {
        reportError("type: " + error);
        return std::nullopt;
    }
    if (run->exitStatus != 0) return std::nullopt;
    std::vector<std::string> answers = outputLines(run->output);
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
        if (auto answered = answerHelpOrVersion(option.spec->name, typeUsage)) return *answered;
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
