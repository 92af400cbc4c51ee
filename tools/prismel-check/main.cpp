// prismel-check: loads a colour set as the plug-in would, with its load log, reads the files of
// every type and prints what the log recorded. A script can rely on the exit status.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kestrel/user_colorset.h"
#include "kestrel/user_config.h"
#include "prismel/colorset/color_set.h"
#include "project_version.h"
#include "tools/options/exit_status.h"
#include "tools/options/quoted_name.h"
#include "tools/prismel-check/check_options.h"
#include "tools/prismel-check/description_lint.h"
#include "tools/prismel-check/finding.h"
#include "tools/prismel-check/load_log_report.h"
#include "tools/prismel-check/temp_log_file.h"
#include "tools/prismel-check/text_check.h"
#include "tools/prismel-check/type_choice.h"

namespace {

constexpr int ExitClean = tool_options::kExitSuccess;
constexpr int ExitMessages = tool_options::kExitFindings;
constexpr int ExitUnusable = tool_options::kExitTrouble;

// Names and texts in messages come from the command line and the files; their control bytes
// are shown as escapes, never sent to the terminal.
void fail(std::string_view what) {
    std::cerr << "prismel-check: " << tool_options::visibleControls(what) << "\n";
}

// The colour set shipped beside the plug-in of this program's tree: lib/prismel/colorset.hrc when
// installed, lib/colorset.hrc in the build tree.
std::string defaultColorSet(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    const std::filesystem::path lib = self.parent_path() / ".." / "lib";
    std::filesystem::path installed = (lib / "prismel" / "colorset.hrc").lexically_normal();
    if (std::filesystem::exists(installed, ec)) return installed.string();
    return (lib / "colorset.hrc").lexically_normal().string();
}

// Says why the main file cannot be used before the set tries it (the set itself stays silent).
bool checkReadable(const std::string& path) {
    // Opening a FIFO would wait for a writer: the set reads regular files only, and so does this.
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        fail("cannot read " + path + ": not a regular file");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        fail("cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    int c = std::fgetc(f);
    std::fclose(f);
    if (c == EOF) {
        fail("cannot read " + path + ": the file is empty or not a regular file");
        return false;
    }
    return true;
}

bool checkWritable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (f == nullptr) {
        fail("cannot write the log " + path + ": " + std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}

// The loader names the main file "colorset.hrc" in its messages, whatever it is called; the
// messages here name it as it is called.
std::string inOwnName(std::string message, const std::string& mainName) {
    if (mainName == "colorset.hrc") return message;
    for (const std::string& from :
         {std::string("in 'colorset.hrc'"), std::string("in colorset.hrc")}) {
        const std::string to =
            from.find('\'') != std::string::npos ? "in '" + mainName + "'" : "in " + mainName;
        for (size_t at = message.find(from); at != std::string::npos;
             at = message.find(from, at + to.size()))
            message.replace(at, from.size(), to);
    }
    return message;
}

// Each load-log message with its place, once.
class MessageCollector : public prismel::LoadLogObserver {
public:
    MessageCollector(prismel_check::FindingList& findings, std::string mainName)
        : findings_(findings), mainName_(std::move(mainName)) {}
    void onLoadMessage(const char* file, int line, const char* message) override {
        findings_.add({file, line, inOwnName(message, mainName_), false});
    }

private:
    prismel_check::FindingList& findings_;
    std::string mainName_;
};

// Constructs the set, loads every type, parses the texts, and destroys the set, leaving the
// complete log behind.
std::vector<prismel_check::TextCheck> loadEverything(const std::string& colorSet,
                                                     const std::string& logPath,
                                                     const std::vector<std::string>& texts,
                                                     prismel_check::FindingList& messages) {
    std::vector<prismel_check::TextCheck> checks;
    MessageCollector collector(messages, std::filesystem::path(colorSet).filename().string());
    prismel::ColorSet set(colorSet.c_str(), logPath.c_str(), &collector);
    if (!set.isLoaded()) return checks;
    for (prismel::FileType* type = set.nextType(nullptr); type != nullptr;
         type = set.nextType(type))
        set.loadType(type);
    for (const std::string& text : texts) checks.push_back(prismel_check::checkText(set, text));
    return checks;
}

// The colour set to check: the one named or shipped, with the user's descriptions added under
// --user; nullopt (said why) when it cannot be used.
std::optional<std::string> chosenColorSet(const prismel_check::CheckOptions& options,
                                          const char* argv0) {
    std::string colorSet = options.colorSet.empty() ? defaultColorSet(argv0) : options.colorSet;
    if (!checkReadable(colorSet)) return std::nullopt;
    if (!options.user) return colorSet;
    // The same combined set kestrel builds, so that what is checked is what is shown.
    std::string error;
    auto folder =
        kestrel::combinedColorSetFolder(colorSet, kestrel::userDescriptionFolder(), error);
    if (!error.empty()) {
        fail(error);
        return std::nullopt;
    }
    return folder ? *folder + "/colorset.hrc" : colorSet;
}

// --which-type and --list-types: lines about the set's types, nothing checked.
int printTypeLines(const std::string& colorSet, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        fail(colorSet + ": the colour set did not load (no root element \"Prismel\", or no type)");
        return ExitUnusable;
    }
    for (const std::string& line : lines) std::cout << line << "\n";
    return ExitClean;
}

// Where the load log goes: --log's file (emptied by each run) or the temporary file; empty
// (said why) when neither can be used.
std::string chosenLogPath(const prismel_check::CheckOptions& options, const std::string& colorSet,
                          const prismel_check::TempLogFile& temp) {
    if (!options.logFile) {
        if (temp.path().empty())
            fail(std::string("cannot create a temporary log file: ") + std::strerror(errno));
        return temp.path();
    }
    const std::string& logPath = *options.logFile;
    // Each run deletes the log first: it must not be the colour set itself.
    std::error_code ec;
    if (std::filesystem::equivalent(logPath, colorSet, ec)) {
        fail("the log " + logPath + " is the colour set itself");
        return {};
    }
    return checkWritable(logPath) ? logPath : std::string();
}

// The lint's warnings added to the findings, and all of them on standard output, each load-log
// error with the lint's explanation.
void lintAndPrint(const std::string& colorSet, const prismel_check::LoadLogReport& report,
                  prismel_check::FindingList& findings, bool verbose) {
    if (verbose) {
        for (const std::string& line : report.lines)
            std::cout << tool_options::visibleControls(line) << "\n";
    }
    // Without a root the loader read nothing more; the checker has nothing to add.
    prismel_check::DescriptionLint lint;
    if (!report.rootMissing) lint.run(colorSet, findings);
    for (const prismel_check::Finding& finding : findings.all()) {
        std::string line = prismel_check::formatFinding(finding);
        if (!finding.warning) {
            std::string why = lint.explain(finding.file, finding.line, finding.text);
            if (!why.empty()) line += ": " + why;
        }
        std::cout << tool_options::visibleControls(line) << "\n";
    }
}
// Each text's warnings on standard output; the count of texts warned about.
int printTextChecks(const std::vector<prismel_check::TextCheck>& checks, bool verbose) {
    int warnings = 0;
    for (const prismel_check::TextCheck& check : checks) {
        if (!check.readable) {
            fail("cannot read the text " + check.path);
            ++warnings;
            continue;
        }
        if (check.exhaustedLines > 0) ++warnings;
        for (const std::string& line : prismel_check::describeTextCheck(check, verbose))
            std::cout << tool_options::visibleControls(line) << "\n";
    }
    return warnings;
}

// The summary on standard error and the exit status it comes to.
int summarize(const std::string& colorSet, const prismel_check::FindingList& findings,
              int textWarnings, bool strict) {
    const int messages = findings.count(false);
    const int errors = findings.errors();
    const int colorSetWarnings = findings.count(true);
    auto counted = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    if (textWarnings > 0) fail(counted(textWarnings, "text") + " with a warning");
    if (messages > 0 || colorSetWarnings > 0)
        fail(colorSet + ": " + counted(messages - errors, "message") + " in the load log, " +
             (errors > 0 ? counted(errors, "error") + ", " : std::string()) +
             counted(colorSetWarnings, "warning"));
    return messages > 0 || textWarnings > 0 || (strict && colorSetWarnings > 0) ? ExitMessages
                                                                                : ExitClean;
}

int run(const prismel_check::CheckOptions& options, const char* argv0) {
    const std::optional<std::string> colorSet = chosenColorSet(options, argv0);
    if (!colorSet) return ExitUnusable;
    if (!options.whichType.empty())
        return printTypeLines(*colorSet, prismel_check::chooseTypes(*colorSet, options.whichType));
    if (options.listTypes) return printTypeLines(*colorSet, prismel_check::listTypes(*colorSet));

    prismel_check::TempLogFile temp;
    const std::string logPath = chosenLogPath(options, *colorSet, temp);
    if (logPath.empty()) return ExitUnusable;
    prismel_check::FindingList findings;
    const std::vector<prismel_check::TextCheck> checks =
        loadEverything(*colorSet, logPath, options.texts, findings);
    prismel_check::LoadLogReport report;
    if (!prismel_check::readLoadLog(logPath, report)) {
        fail("cannot read the log " + logPath + ": " + std::strerror(errno));
        return ExitUnusable;
    }
    lintAndPrint(*colorSet, report, findings, options.verbose);
    const int textWarnings = printTextChecks(checks, options.verbose);
    std::cout.flush();
    if (report.rootMissing) {
        fail(*colorSet + ": no root element \"Prismel\"");
        return ExitUnusable;
    }
    return summarize(*colorSet, findings, textWarnings, options.strict);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    auto options = prismel_check::parseCheckOptions(args, error);
    if (!options) {
        fail(error);
        std::cerr << "try 'prismel-check --help'\n";
        return ExitUnusable;
    }
    if (options->help) {
        std::cout << prismel_check::checkUsage();
        return ExitClean;
    }
    if (options->version) {
        std::cout << "prismel-check " << PROJECT_VERSION_TEXT << "\n";
        return ExitClean;
    }
    return run(*options, argv[0]);
}
