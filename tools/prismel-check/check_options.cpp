// Argument parsing for prismel-check: [--log FILE] [--text FILE]... [--verbose] [--strict]
// [--user] [COLORSET], or --which-type NAME LINE..., with the option reader every tool shares.
#include "tools/prismel-check/check_options.h"

#include "tools/options/option_table.h"

namespace prismel_check {

namespace {

// The options, read by the reader every tool shares; the table also makes --help.
constexpr tool_options::OptionSpec kOptions[] = {
    {"log", 0, "FILE", "keep the load log in FILE (default: a temporary file, removed)"},
    {"text", 0, "FILE",
     "parse FILE with the type its name selects and warn when a line spends its work budget (a "
     "rule too costly for such text); may be given again"},
    {"which-type", 0, "NAME LINE",
     "print which type the plug-in chooses for a file called NAME whose first line is LINE "
     "(\"NAME<tab> DESCRIPTION\", \"-\" for none) and check nothing; may be given again"},
    {"list-types", 0, "",
     "print the types the colour set declares, one a line (\"NAME<tab>DESCRIPTION<tab>PATTERN\"), "
     "and check nothing"},
    {"verbose", 'v', "",
     "print the whole log as well, banners with their time stamps included, and for each text the "
     "share of the budget its busiest line used"},
    {"strict", 0, "", "warnings about the colour set fail the check too"},
    {"user", 0, "",
     "check the colour set with your own descriptions added, as kestrel shows files with it "
     "($XDG_CONFIG_HOME/kestrel/hrc/*.hrc)"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};

}  // namespace

// The option lines come from kOptions, the table the parser reads, so a new option shows up here
// by itself. The synopsis lines and the exit statuses are plain text and have to be changed by
// hand.
std::string checkUsage() {
    return "usage: prismel-check [--log FILE] [--text FILE]... [--verbose] [--strict] [COLORSET]\n"
           "       prismel-check --which-type NAME LINE... [COLORSET]\n"
           "       prismel-check --list-types [COLORSET]\n"
           "\n"
           "Loads a PRISMEL colour set the way the plug-in does, reads the files of every file\n"
           "type it declares, and prints the messages of the load log, each once, with the file\n"
           "and line of the element it is about (FILE:LINE: message). Warnings point at what the\n"
           "loader passes over in silence: unknown element and attribute names, tags never\n"
           "closed, a block start that matches the empty text, a back-reference to a missing "
           "group.\n"
           "\n"
           "  COLORSET                  the main colour-set file (default:\n"
           "                            ../lib/colorset.hrc beside this program, the\n"
           "                            colour set shipped with the built plug-in)\n" +
           tool_options::optionHelp(kOptions) +
           "\n"
           "exit status: 0 no message and no text warned (warnings about the colour set alone do\n"
           "             not count without --strict), 1 otherwise,\n"
           "             2 the colour set could not be read, has no root element, or bad usage\n";
}

// Works in two steps: the shared reader splits the words by kOptions and reports faults of form,
// then the loop turns the options into fields and refuses what only this tool objects to.
std::optional<CheckOptions> parseCheckOptions(const std::vector<std::string_view>& args,
                                              std::string& error) {
    // The reader wants strings, so the views are copied into a vector that lives until the end of
    // this statement. That is enough, because the result holds copies and its spec pointers lead
    // into the static kOptions.
    auto line = tool_options::readCommandLine(
        kOptions, std::vector<std::string>(args.begin(), args.end()), error);
    if (!line) return std::nullopt;
    CheckOptions options;
    for (const tool_options::GivenOption& option : line->options) {
        // is() compares the long name, so "-v" arrives here as "verbose".
        if (option.is("log")) {
            // The reader lets "--log=" through with an empty value. It is refused here, before
            // logFile would hold a name that names no file.
            if (option.value.empty()) {
                error = "--log needs a file name";
                return std::nullopt;
            }
            // A second --log replaces the first, whereas --text and --which-type add up in the
            // order given.
            options.logFile = option.value;
        } else if (option.is("text")) {
            if (option.value.empty()) {
                error = "--text needs a file name";
                return std::nullopt;
            }
            options.texts.push_back(option.value);
        } else if (option.is("which-type")) {
            // Both values exist because the table calls this option's value "NAME LINE": the space
            // makes valueCount 2, and the reader fails when a word is missing. Changing that text
            // in the table changes how many values there are.
            options.whichType.push_back({option.values[0], option.values[1]});
        }
        // Each pass looks at one option, so the old value is kept with "or". In "--strict --log f"
        // a plain assignment would clear strict again at --log.
        options.listTypes = options.listTypes || option.is("list-types");
        options.verbose = options.verbose || option.is("verbose");
        options.strict = options.strict || option.is("strict");
        options.user = options.user || option.is("user");
        // Help and version are only noted, and reading goes on: "--help" beside an unknown option
        // or two colour sets is still a usage error.
        options.help = options.help || option.is("help");
        options.version = options.version || option.is("version");
    }
    // Operands after "--" count as well, so a colour set whose name begins with a dash can be
    // given that way.
    if (line->operands.size() > 1) {
        error = "only one colour set can be checked at a time";
        return std::nullopt;
    }
    if (!line->operands.empty()) options.colorSet = line->operands[0];
    return options;
}

}  // namespace prismel_check
