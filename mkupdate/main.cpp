// mkupdate: makes update files from an old and a new directory tree, and lists them.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mkupdate/cp437.h"
#include "mkupdate/password_prompt.h"
#include "mkupdate/update_builder.h"
#include "mkupdate/update_check.h"
#include "mkupdate/update_lister.h"
#include "project_version.h"
#include "tools/options/exit_status.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

namespace {

// Anything that stops the job; a checked update that would fail is a finding.
constexpr int kExitFailed = tool_options::kExitTrouble;
constexpr int kExitUsage = tool_options::kExitTrouble;
constexpr int kExitWouldFail = tool_options::kExitFindings;
// Both limits count bytes, the title's after its conversion to code page 437. kUsage and the error
// messages repeat the numbers as text, so all of them must change together.
constexpr size_t kMaxTitle = 66;
constexpr size_t kMaxPassword = 24;

// The options of each command, read by the reader every tool shares; the tables also make --help.
constexpr tool_options::OptionSpec kBuildOptions[] = {
    {"title", 0, "TEXT", "title shown before the update (at most 66 characters, code page 437)"},
    {"password-file", 0, "FILE", "demand the password held in FILE's first line (at most 24)"},
    {"ask-password", 0, "", "demand a password typed now, without echo"},
    {"no-verify", 0, "",
     "do not check every file to be patched before anything changes (checked by default: in the "
     "wrong tree nothing changes)"},
    {"verify", 0, "", ""},  // the default; kept for scripts that ask for it
    {"search-subdirs", 0, "", "look for files to patch in subdirectories as well"},
    {"delete-backup", 0, "", "keep no backup copy of a patched file"},
    {"backup-ext", 0, "EXT", "backup of a patched file: its name followed by EXT (default .BAK)"},
    {"add-threshold", 0, "PCT",
     "send a changed file whole when its patch passes PCT% of its size (default 90)"},
    {"skip-unfit", 0, "", "leave out (and list) entries an update cannot carry instead of failing"},
    {"best", 0, "", "pack harder, more slowly"},
    {"quiet", 'q', "", "no summary"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};
constexpr tool_options::OptionSpec kCheckOptions[] = {
    {"tree", 0, "DIR", "the tree the update would be applied in (default: .)"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};
constexpr tool_options::OptionSpec kListOptions[] = {
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};

std::string usageText() {
    return "usage: mkupdate build OLD_DIR NEW_DIR OUTPUT [OPTIONS]\n"
           "       mkupdate list UPDATEFILE\n"
           "       mkupdate check UPDATEFILE [--tree DIR]\n"
           "       mkupdate --help | --version\n"
           "\n"
           "build writes the update file that turns OLD_DIR into NEW_DIR when applier applies it "
           "in a\n"
           "copy of OLD_DIR. list shows an update file's header and records and checks its "
           "structure.\n"
           "check tells, changing nothing, what the update would do in DIR (default: the current\n"
           "directory) and the status applier would end with.\n"
           "\n"
           "build options:\n" +
           tool_options::optionHelp(kBuildOptions) + "\ncheck options:\n" +
           tool_options::optionHelp(kCheckOptions) +
           "\n"
           "Exit status: 0 done, 1 the checked update would not end with status 0, 2 bad usage,\n"
           "the build failed or the listed file is damaged.\n";
}

// A message on standard error; names in it come from the command line and the trees, so their
// control bytes are shown as escapes, never sent to the terminal.
void complain(const std::string &message) {
    std::cerr << "mkupdate: " << tool_options::visibleControls(message) << "\n";
}

int usageError(const std::string &message) {
    complain(message);
    std::cerr << "Try 'mkupdate --help'.\n";
    return kExitUsage;
}

// Reads one command's words by its table. Empty when the run goes on; else the exit status:
// after --help or --version, or a usage error.
std::optional<int> readWords(tool_options::OptionTable table, const std::vector<std::string> &args,
                             tool_options::CommandLine &line) {
    std::string error;
    auto read = tool_options::readCommandLine(table, args, error);
    if (!read) return usageError(error);
    for (const tool_options::GivenOption &option : read->options) {
        if (option.is("help")) return std::cout << usageText(), 0;
        if (option.is("version")) return std::cout << "mkupdate " PROJECT_VERSION_TEXT "\n", 0;
    }
    line = std::move(*read);
    return std::nullopt;
}

// Gives nullopt only when the file cannot be opened. An empty file yields an empty string, which
// validPassword turns down later.
std::optional<std::string> readPasswordFile(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
    // getline drops the newline but not a carriage return before it, so a line ending in CR LF
    // would otherwise add a byte to the password. Spaces are kept.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool validPassword(const std::string &password, std::string &error) {
    if (password.empty())
        error = "the password is empty";
    else if (password.size() > kMaxPassword)
        error = "the password is longer than 24 characters";
    else if (password.find('\0') != std::string::npos)
        error = "the password holds a NUL character";
    else
        return true;
    return false;
}

// What the build command line asks for.
struct BuildCommand {
    // In the order typed, and options may stand between them. A successful parse leaves exactly
    // three, which build relies on when it indexes them.
    std::vector<std::string> positional;  // OLD_DIR NEW_DIR OUTPUT
    mkupdate::BuildOptions options;
    bool quiet = false;
    bool askPassword = false;
    std::optional<std::string> passwordFile;
};

// Reads the build options; on a usage error returns the exit status after saying why.
std::optional<int> parseBuildOptions(const std::vector<std::string> &args, BuildCommand &command) {
    tool_options::CommandLine line;
    if (std::optional<int> done = readWords(kBuildOptions, args, line)) return done;
    mkupdate::BuildOptions &options = command.options;
    for (const tool_options::GivenOption &option : line.options) {
        const std::string &v = option.value;
        if (option.is("title")) {
            std::optional<std::string> title = mkupdate::utf8ToCp437(v);
            if (!title)
                return usageError("the title holds characters that code page 437 cannot show");
            if (title->size() > kMaxTitle)
                return usageError("the title is longer than 66 characters");
            options.title = *title;
        } else if (option.is("password-file")) {
            command.passwordFile = v;
        } else if (option.is("ask-password")) {
            command.askPassword = true;
        } else if (option.is("verify") || option.is("no-verify")) {
            options.verifyFirst = option.is("verify");
        } else if (option.is("search-subdirs")) {
            options.searchSubdirectories = true;
        } else if (option.is("delete-backup")) {
            options.deleteBackup = true;
        } else if (option.is("backup-ext")) {
            options.backupExtension = v;
        } else if (option.is("add-threshold")) {
            auto pct = tool_options::parseInteger(v, 0, 1000);
            if (!pct) return usageError("--add-threshold takes a whole number from 0 to 1000");
            options.addThresholdPercent = static_cast<unsigned>(*pct);
        } else if (option.is("skip-unfit")) {
            options.skipUnfit = true;
        } else if (option.is("best")) {
            options.bestCompression = true;
        } else if (option.is("quiet")) {
            command.quiet = true;
        }
    }
    command.positional = line.operands;
    if (command.positional.size() != 3) return usageError("build takes OLD_DIR NEW_DIR OUTPUT");
    if (command.passwordFile && command.askPassword)
        return usageError("--password-file and --ask-password exclude each other");
    return std::nullopt;
}

// The password from its file or typed twice, checked; false after saying why it cannot be had.
bool obtainPassword(BuildCommand &command) {
    std::optional<std::string> &password = command.options.password;
    std::string error;
    if (command.passwordFile) {
        password = readPasswordFile(*command.passwordFile, error);
        if (!password) return complain(error), false;
    } else if (command.askPassword) {
        password = mkupdate::askPassword("Password for the update: ");
        std::optional<std::string> again =
            password ? mkupdate::askPassword("Type it again: ") : std::nullopt;
        if (!password || !again) return complain("no terminal to ask for the password"), false;
        if (*again != *password) return complain("the passwords differ"), false;
    }
    if (password && !validPassword(*password, error)) return complain(error), false;
    return true;
}

void printReport(const std::string &output, const mkupdate::BuildReport &report) {
    std::cout << "wrote " << tool_options::visibleControls(output) << ": " << report.updated
              << " patched, " << report.added << " added";
    if (report.replacedWhole)
        std::cout << " (" << report.replacedWhole << " changed files sent whole)";
    if (report.hiddenWhole)
        std::cout << " (" << report.hiddenWhole
                  << " changed hidden files sent whole: applier's search does not find them)";
    if (report.renamesPaired)
        std::cout << " (" << report.renamesPaired << " renamed files sent as patches)";
    std::cout << ", " << report.deleted << " deleted, " << report.directoriesAdded
              << " directories made, " << report.directoriesDeleted << " removed; "
              << report.fileBytes << " bytes (" << report.streamBytes << " unpacked)\n";
}

int build(const std::vector<std::string> &args) {
    BuildCommand command;
    if (std::optional<int> status = parseBuildOptions(args, command)) return *status;
    if (!obtainPassword(command)) return kExitFailed;
    command.options.progress = isatty(STDERR_FILENO) && !command.quiet;

    const std::vector<std::string> &where = command.positional;
    mkupdate::BuildReport report;
    std::vector<std::string> errors;
    if (!mkupdate::buildUpdate(where[0], where[1], where[2], command.options, report, errors)) {
        for (const std::string &e : errors) complain(e);
        complain("nothing written");
        return kExitFailed;
    }
    for (const mkupdate::UnfitEntry &s : report.skipped)
        complain("skipped " + s.path + ": " + s.reason);
    if (!command.quiet) printReport(where[2], report);
    return 0;
}

int check(const std::vector<std::string> &args) {
    tool_options::CommandLine line;
    if (std::optional<int> done = readWords(kCheckOptions, args, line)) return *done;
    std::string tree = ".";
    for (const tool_options::GivenOption &option : line.options)
        if (option.is("tree")) tree = option.value;
    if (line.operands.size() != 1) return usageError("check takes one UPDATEFILE");
    std::string fault;
    mkupdate::CheckResult result;
    if (!mkupdate::checkUpdate(line.operands[0], tree, std::cout, result, fault)) {
        std::cout.flush();
        complain(fault);
        return kExitFailed;
    }
    return result.applierStatus == 0 ? 0 : kExitWouldFail;
}

int list(const std::vector<std::string> &args) {
    tool_options::CommandLine line;
    if (std::optional<int> done = readWords(kListOptions, args, line)) return *done;
    if (line.operands.size() != 1) return usageError("list takes one UPDATEFILE");
    std::string fault;
    if (!mkupdate::listUpdate(line.operands[0], std::cout, fault)) {
        std::cout.flush();
        complain(fault);
        return kExitFailed;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError("no command given");
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help")
        return std::cout << usageText(), 0;
    if (command == "--version" || command == "-V")
        return std::cout << "mkupdate " PROJECT_VERSION_TEXT "\n", 0;
    if (command == "build") return build(args);
    if (command == "list") return list(args);
    if (command == "check") return check(args);
    return usageError("unknown command " + tool_options::quoteName(command));
}
