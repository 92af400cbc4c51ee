// Argument parsing for prismel-check: [--log FILE] [--text FILE]... [--verbose] [--strict]
// [COLORSET].
#include "tools/prismel-check/check_options.h"

namespace prismel_check {

const char* const CheckUsage =
    "usage: prismel-check [--log FILE] [--text FILE]... [--verbose] [--strict] [COLORSET]\n"
    "       prismel-check --which-type NAME LINE... [COLORSET]\n"
    "\n"
    "Loads a PRISMEL colour set the way the plug-in does, reads the files of every file\n"
    "type it declares, and prints the messages of the load log, each once, with the file\n"
    "and line of the element it is about (FILE:LINE: message). Warnings point at what the\n"
    "loader passes over in silence: unknown element and attribute names, tags never\n"
    "closed, a block start that matches the empty text, a back-reference to a missing group.\n"
    "\n"
    "  COLORSET      the main colour-set file (default: ../lib/colorset.hrc beside this\n"
    "                program, the colour set shipped with the built plug-in)\n"
    "  --log FILE    keep the load log in FILE (default: a temporary file, removed)\n"
    "  --text FILE   parse FILE with the type its name selects and warn when a line\n"
    "                spends its work budget (a rule too costly for such text); may be\n"
    "                given more than once\n"
    "  --which-type NAME LINE  print which type the plug-in chooses for a file called NAME\n"
    "                whose first line is LINE (\"NAME<tab>DESCRIPTION\", \"-\" for none) and\n"
    "                check nothing; may be given more than once\n"
    "  --verbose     print the whole log as well, banners with their time stamps included, and\n"
    "                for each text the share of the budget its busiest line used\n"
    "  --strict      warnings about the colour set fail the check too\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "exit status: 0 no message and no text warned (warnings about the colour set alone do\n"
    "             not count without --strict), 1 otherwise,\n"
    "             2 the colour set could not be read, has no root element, or bad usage\n";

std::optional<CheckOptions> parseCheckOptions(const std::vector<std::string_view>& args,
                                              std::string& error) {
    CheckOptions options;
    bool haveColorSet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--log") {
            if (i + 1 >= args.size()) {
                error = "--log needs a file name";
                return std::nullopt;
            }
            options.logFile = std::string(args[++i]);
        } else if (arg == "--which-type") {
            if (i + 2 >= args.size()) {
                error = "--which-type needs a file name and a first line";
                return std::nullopt;
            }
            options.whichType.push_back({std::string(args[i + 1]), std::string(args[i + 2])});
            i += 2;
        } else if (arg == "--text") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "--text needs a file name";
                return std::nullopt;
            }
            options.texts.emplace_back(args[++i]);
        } else if (arg.starts_with("--text=") && arg.size() > 7) {
            options.texts.emplace_back(arg.substr(7));
        } else if (arg.starts_with("--log=")) {
            options.logFile = std::string(arg.substr(6));
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        } else if (haveColorSet) {
            error = "only one colour set can be checked at a time";
            return std::nullopt;
        } else {
            options.colorSet = std::string(arg);
            haveColorSet = true;
        }
    }
    if (options.logFile && options.logFile->empty()) {
        error = "--log needs a file name";
        return std::nullopt;
    }
    return options;
}

}  // namespace prismel_check
