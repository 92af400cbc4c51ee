// Reading kestrel view's options (see less_options.h). The command line goes through the reader
// every tool shares, by the table below, which also makes --help; the LESS variable keeps less's
// own shape (letters run together, with or without dashes) and applies the same table's options.
#include "kestrel/less_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kestrel/commands.h"
#include "kestrel/glyphs.h"
#include "kestrel/plugin_module.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

using tool_options::OptionSpec;

constexpr OptionSpec kOptions[] = {
    {"quit-if-one-screen", 'F', "", "quit at once when the text fits one screen (printing it)"},
    {"raw-control-chars", 'R', "", "show colour codes of the input as colours (always on)"},
    {"RAW-CONTROL-CHARS", 'r', "", ""},
    {"no-init", 'X', "", "do not use the terminal's alternate screen"},
    {"chop-long-lines", 'S', "", "chop long lines instead of wrapping them (the keys -S toggle)"},
    {"number", 'N', "", "show line numbers (the keys -N toggle them)"},
    {"ignore-case", 'i', "", "searches ignore case unless the pattern has capitals"},
    {"IGNORE-CASE", 'I', "", "searches ignore case always"},
    {"tabs", 'x', "N", "tab width (default 8)"},
    {"tab", 0, "N", ""},
    {"mouse", 0, "", "the mouse wheel scrolls"},
    {"language", 'l', "NAME", "show as the colour set's type NAME"},
    {"theme", 0, "THEME",
     "a theme of kestrel cat --list-themes, or auto (also KESTREL_THEME; default dark; "
     "NO_COLOR: no colour)"},
    {"plugin", 0, "PATH",
     "the plug-in module (default: $KESTREL_PLUGIN, else the one beside kestrel: "
     "../lib/prismel/prismel.so, ../lib/prismel.so)"},
    {"name", 0, "NAME", "the file name told to the plug-in (it picks the type by it)"},
    {"prompt", 'P', "PROMPT", ""},  // less's prompt: the status line is ours
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};

std::string viewHelp() {
    return "usage: kestrel view [OPTIONS] [FILE...]\n"
           "\n"
           "Pages through the files (standard input when none is given and it is not a\n"
           "terminal) in a full-screen viewer, coloured by the plug-in. The keys and\n"
           "options are those of less (h in the viewer lists the keys); $LESS is read first.\n"
           "\n" +
           tool_options::optionHelp(kOptions) +
           "  +G +N +/PAT +F            start at the end, at line N, at PAT's first match,\n"
           "                            following\n";
}

struct Reader {
    ViewOptions& options;
    std::string& error;
    bool quiet;  // from LESS: what the viewer does not know passes without a word

    std::optional<int> fail(const std::string& message) {
        if (quiet) return std::nullopt;
        error = "view: " + message + " (try 'kestrel view --help')";
        return kExitUsage;
    }

    std::optional<int> setTab(const std::string& value) {
        auto tab = tool_options::parseInteger(value, 1, kMaxTab);
        if (!tab) return fail("bad value " + tool_options::quoteName(value) + " for the tab width");
        options.tab = static_cast<int>(*tab);
        return std::nullopt;
    }

    // One option of the table; an exit status when the run ends here.
    std::optional<int> apply(const OptionSpec& spec, const std::string& value) {
        const std::string_view name = spec.name;
        if (auto answered = answerHelpOrVersion(name, viewHelp)) return answered;
        if (name == "quit-if-one-screen")
            options.quitIfOneScreen = true;
        else if (name == "no-init")
            options.keepScreen = true;
        else if (name == "chop-long-lines")
            options.chop = true;
        else if (name == "number")
            options.numbers = true;
        else if (name == "ignore-case")
            options.searchCase = SearchCase::Smart;
        else if (name == "IGNORE-CASE")
            options.searchCase = SearchCase::Ignore;
        else if (name == "tabs" || name == "tab")
            return setTab(value);
        else if (name == "mouse")
            options.mouse = true;
        else if (name == "language")
            options.language = value;
        else if (name == "theme")
            options.theme = value;
        else if (name == "plugin")
            options.pluginPath = value;
        else if (name == "name") {
            options.name = value;
            options.nameGiven = true;
        }
        // -R (colour codes are always shown as colours) and -P (the status line is ours) need
        // nothing done.
        return std::nullopt;
    }

    // The LESS variable as less reads it: letters run together, with or without dashes; a
    // prompt (-P) takes the rest; values and letters the viewer does not know are passed over,
    // and so are --help and --version, which only a command line asks for.
    void environment(std::string_view text) {
        // less's letters that take a text value, up to the next blank.
        constexpr std::string_view kValued = "bhjkoOptTyzD#";
        auto applyFromEnvironment = [&](const OptionSpec* spec, const std::string& value) {
            if (spec != nullptr && spec->name != "help" && spec->name != "version")
                (void)apply(*spec, value);
        };
        for (size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '-') {
                ++i;
                continue;
            }
            const size_t blank = std::min(text.find_first_of(" \t", i), text.size());
            if (c == '+') {
                options.startCommands.emplace_back(text.substr(i + 1, blank - i - 1));
                i = blank;
            } else if (i > 0 && text[i - 1] == '-' && i > 1 && text[i - 2] == '-') {
                std::string_view body = text.substr(i, blank - i);
                const size_t equals = std::min(body.find('='), body.size());
                const std::string value(body.substr(std::min(equals + 1, body.size())));
                const OptionSpec* spec = tool_options::findOption(kOptions, body.substr(0, equals));
                if (spec != nullptr && (equals < body.size() || !spec->takesValue()))
                    applyFromEnvironment(spec, value);
                i = blank;
            } else if (c == 'P') {
                return;
            } else if (c == 'x') {
                size_t end = i + 1;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                    ++end;
                if (end > i + 1) (void)setTab(std::string(text.substr(i + 1, end - i - 1)));
                i = end;
            } else if (kValued.find(c) != std::string_view::npos) {
                i = blank;
            } else {
                const OptionSpec* spec = tool_options::findOption(kOptions, c);
                if (spec != nullptr && !spec->takesValue()) applyFromEnvironment(spec, "");
                ++i;
            }
        }
    }

    // The command line: the table's options, then "+" commands (before any "--") and files.
    std::optional<int> read(const std::vector<std::string>& words) {
        std::string why;
        auto line = tool_options::readCommandLine(kOptions, words, why);
        if (!line) return fail(why);
        for (const tool_options::GivenOption& option : line->options)
            if (auto done = apply(*option.spec, option.value)) return done;
        for (size_t i = 0; i < line->operands.size(); ++i) {
            const std::string& word = line->operands[i];
            if (i < line->operandsBeforeEnd && word.size() > 1 && word[0] == '+') {
                options.startCommands.push_back(word.substr(1));
            } else {
                options.files.push_back(word);
            }
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<int> readViewOptions(std::string_view lessVariable,
                                   const std::vector<std::string>& args, ViewOptions& options,
                                   std::string& error) {
    options.pluginPath = defaultPluginPath();
    Reader{options, error, true}.environment(lessVariable);
    return Reader{options, error, false}.read(args);
}

}  // namespace kestrel
