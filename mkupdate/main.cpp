// mkupdate: makes update files from an old and a new directory tree, and lists them.
#include <unistd.h>

#include <charconv>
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

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr size_t kMaxTitle = 66;
constexpr size_t kMaxPassword = 24;

const char kUsage[] =
    "usage: mkupdate build OLD_DIR NEW_DIR OUTPUT [OPTIONS]\n"
    "       mkupdate list UPDATEFILE\n"
    "       mkupdate check UPDATEFILE [--tree DIR]\n"
    "       mkupdate --help | --version\n"
    "\n"
    "build writes the update file that turns OLD_DIR into NEW_DIR when applier applies it in a\n"
    "copy of OLD_DIR. list shows an update file's header and records and checks its structure.\n"
    "check tells, changing nothing, what the update would do in DIR (default: the current\n"
    "directory) and the status applier would end with.\n"
    "\n"
    "build options:\n"
    "  --title TEXT          title shown before the update (at most 66 characters, code page 437)\n"
    "  --password-file FILE  demand the password held in FILE's first line (at most 24 "
    "characters)\n"
    "  --ask-password        demand a password typed now, without echo\n"
    "  --no-verify           do not check every file to be patched before anything changes\n"
    "                        (checked by default: in the wrong tree nothing changes)\n"
    "  --search-subdirs      look for files to patch in subdirectories as well\n"
    "  --delete-backup       keep no backup copy of a patched file\n"
    "  --backup-ext EXT      backup of a patched file: its name followed by EXT (default .BAK)\n"
    "  --add-threshold PCT   send a changed file whole when its patch passes PCT% of its size\n"
    "                        (default 90)\n"
    "  --skip-unfit          leave out (and list) entries an update cannot carry instead of "
    "failing\n"
    "  --best                pack harder, more slowly\n"
    "  -q, --quiet           no summary\n"
    "\n"
    "Exit status: 0 done, 1 the build failed, the listed file is damaged or the checked update\n"
    "would not end with status 0, 2 bad usage.\n";

int usageError(const std::string &message) {
    std::cerr << "mkupdate: " << message << "\nTry 'mkupdate --help'.\n";
    return kExitUsage;
}

std::optional<std::string> readPasswordFile(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::string line;
    std::getline(in, line);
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
    std::vector<std::string> positional;  // OLD_DIR NEW_DIR OUTPUT
    mkupdate::BuildOptions options;
    bool quiet = false;
    bool askPassword = false;
    std::optional<std::string> passwordFile;
};

// Reads the build options; on a usage error returns the exit status after saying why.
std::optional<int> parseBuildOptions(const std::vector<std::string> &args, BuildCommand &command) {
    mkupdate::BuildOptions &options = command.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&](std::string &out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--title") {
            if (!value(v)) return usageError("--title needs a text");
            std::optional<std::string> title = mkupdate::utf8ToCp437(v);
            if (!title)
                return usageError("the title holds characters that code page 437 cannot show");
            if (title->size() > kMaxTitle)
                return usageError("the title is longer than 66 characters");
            options.title = *title;
        } else if (a == "--password-file") {
            if (!value(v)) return usageError("--password-file needs a file");
            command.passwordFile = v;
        } else if (a == "--ask-password") {
            command.askPassword = true;
        } else if (a == "--verify") {
            options.verifyFirst = true;  // the default; kept for scripts that ask for it
        } else if (a == "--no-verify") {
            options.verifyFirst = false;
        } else if (a == "--search-subdirs") {
            options.searchSubdirectories = true;
        } else if (a == "--delete-backup") {
            options.deleteBackup = true;
        } else if (a == "--backup-ext") {
            if (!value(v)) return usageError("--backup-ext needs an extension");
            options.backupExtension = v;
        } else if (a == "--add-threshold") {
            if (!value(v)) return usageError("--add-threshold needs a percentage");
            unsigned pct = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), pct);
            if (ec != std::errc() || end != v.data() + v.size() || pct > 1000)
                return usageError("--add-threshold takes a whole number from 0 to 1000");
            options.addThresholdPercent = pct;
        } else if (a == "--skip-unfit") {
            options.skipUnfit = true;
        } else if (a == "--best") {
            options.bestCompression = true;
        } else if (a == "-q" || a == "--quiet") {
            command.quiet = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a);
        } else {
            command.positional.push_back(a);
        }
    }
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
        if (!password) return std::cerr << "mkupdate: " << error << "\n", false;
    } else if (command.askPassword) {
        password = mkupdate::askPassword("Password for the update: ");
        std::optional<std::string> again =
            password ? mkupdate::askPassword("Type it again: ") : std::nullopt;
        if (!password || !again)
            return std::cerr << "mkupdate: no terminal to ask for the password\n", false;
        if (*again != *password) return std::cerr << "mkupdate: the passwords differ\n", false;
    }
    if (password && !validPassword(*password, error))
        return std::cerr << "mkupdate: " << error << "\n", false;
    return true;
}

void printReport(const std::string &output, const mkupdate::BuildReport &report) {
    std::cout << "wrote " << output << ": " << report.updated << " patched, " << report.added
              << " added";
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
        for (const std::string &e : errors) std::cerr << "mkupdate: " << e << "\n";
        std::cerr << "mkupdate: nothing written\n";
        return kExitFailed;
    }
    for (const mkupdate::UnfitEntry &s : report.skipped)
        std::cerr << "mkupdate: skipped " << s.path << ": " << s.reason << "\n";
    if (!command.quiet) printReport(where[2], report);
    return 0;
}

int check(const std::vector<std::string> &args) {
    std::optional<std::string> file;
    std::string tree = ".";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tree") {
            if (i + 1 >= args.size()) return usageError("--tree needs a directory");
            tree = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return usageError("unknown option " + args[i]);
        } else if (file) {
            return usageError("check takes one UPDATEFILE");
        } else {
            file = args[i];
        }
    }
    if (!file) return usageError("check takes one UPDATEFILE");
    std::string fault;
    mkupdate::CheckResult result;
    if (!mkupdate::checkUpdate(*file, tree, std::cout, result, fault)) {
        std::cout.flush();
        std::cerr << "mkupdate: " << fault << "\n";
        return kExitFailed;
    }
    return result.applierStatus == 0 ? 0 : kExitFailed;
}

int list(const std::vector<std::string> &args) {
    if (args.size() != 1) return usageError("list takes one UPDATEFILE");
    std::string fault;
    if (!mkupdate::listUpdate(args[0], std::cout, fault)) {
        std::cout.flush();
        std::cerr << "mkupdate: " << fault << "\n";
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
    if (command == "--help" || command == "-h" || command == "help") return std::cout << kUsage, 0;
    if (command == "--version") return std::cout << "mkupdate " PROJECT_VERSION_TEXT "\n", 0;
    for (const std::string &a : args)
        if (a == "--help" || a == "-h") return std::cout << kUsage, 0;
    if (command == "build") return build(args);
    if (command == "list") return list(args);
    if (command == "check") return check(args);
    return usageError("unknown command " + command);
}
