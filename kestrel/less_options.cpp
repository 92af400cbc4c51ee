// Reading kestrel view's options (see less_options.h).
#include "kestrel/less_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kestrel/command_line.h"
#include "kestrel/commands.h"
#include "kestrel/glyphs.h"
#include "kestrel/plugin_module.h"

namespace kestrel {
namespace {

const char* const kViewHelp =
    "usage: kestrel view [OPTIONS] [FILE...]\n"
    "\n"
    "Pages through the files (standard input when none is given and it is not a\n"
    "terminal) in a full-screen viewer, coloured by the plug-in. The keys and\n"
    "options are those of less (h in the viewer lists the keys); $LESS is read first.\n"
    "\n"
    "  -F              quit at once when the text fits one screen (printing it)\n"
    "  -R              show colour codes of the input as colours (always on)\n"
    "  -X              do not use the terminal's alternate screen\n"
    "  -S              chop long lines instead of wrapping them (the keys -S toggle)\n"
    "  -N, --number    show line numbers (the keys -N toggle them)\n"
    "  -i, -I          searches ignore case unless the pattern has capitals / always\n"
    "  -x N, --tabs N  tab width (default 8; also --tab N)\n"
    "  --mouse         the mouse wheel scrolls\n"
    "  +G +N +/PAT +F  start at the end, at line N, at PAT's first match, following\n"
    "  -l, --language NAME  show as the colour set's type NAME\n"
    "  --theme THEME   dark or light (also KESTREL_THEME; NO_COLOR: no colour)\n"
    "  --plugin PATH   the plug-in module (default: $KESTREL_PLUGIN, else the one\n"
    "                  beside kestrel: ../lib/prismel/prismel.so, ../lib/prismel.so)\n"
    "  --name NAME     the file name told to the plug-in (it picks the type by it)\n"
    "  -h, --help      this text\n";

// Long options that take a value.
const char* const kValued[] = {"plugin", "tab", "tabs", "name", "language", "theme"};

bool isValued(std::string_view name) {
    for (const char* valued : kValued) {
        if (name == valued) return true;
    }
    return false;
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
        auto tab = parseInteger(value, 1, kMaxTab);
        if (!tab) return fail("bad value '" + value + "' for the tab width");
        options.tab = static_cast<int>(*tab);
        return std::nullopt;
    }

    std::optional<int> longOption(std::string_view name, const std::string& value) {
        if (name == "help") {
            std::fputs(kViewHelp, stdout);
            return kExitOk;
        }
        if (name == "number")
            options.numbers = true;
        else if (name == "mouse")
            options.mouse = true;
        else if (name == "chop-long-lines")
            options.chop = true;
        else if (name == "quit-if-one-screen")
            options.quitIfOneScreen = true;
        else if (name == "no-init")
            options.keepScreen = true;
        else if (name == "RAW-CONTROL-CHARS" || name == "raw-control-chars")
            return std::nullopt;
        else if (name == "ignore-case")
            options.searchCase = SearchCase::Smart;
        else if (name == "IGNORE-CASE")
            options.searchCase = SearchCase::Ignore;
        else if (name == "plugin")
            options.pluginPath = value;
        else if (name == "tab" || name == "tabs")
            return setTab(value);
        else if (name == "name") {
            options.name = value;
            options.nameGiven = true;
        } else if (name == "language")
            options.language = value;
        else if (name == "theme")
            options.theme = value;
        else if (!quiet)
            return fail("unknown option '--" + std::string(name) + "'");
        return std::nullopt;
    }

    // A letter's flag; false when the viewer has no such letter.
    bool flag(char letter) {
        switch (letter) {
            case 'F': options.quitIfOneScreen = true; return true;
            case 'R':
            case 'r': return true;  // colour codes are always shown as colours
            case 'X': options.keepScreen = true; return true;
            case 'S': options.chop = true; return true;
            case 'N': options.numbers = true; return true;
            case 'i': options.searchCase = SearchCase::Smart; return true;
            case 'I': options.searchCase = SearchCase::Ignore; return true;
            default: return false;
        }
    }

    // One word of single letters: "-FRX", "-x4", "-N", "-l c".
    std::optional<int> letters(std::string_view word, const std::vector<std::string>& words,
                               size_t& i) {
        for (size_t k = 1; k < word.size(); ++k) {
            const char letter = word[k];
            // Letters that take a value take the rest of the word, or the next word.
            if (letter == 'x' || letter == 'l') {
                std::string value(word.substr(k + 1));
                if (value.empty()) {
                    if (i + 1 >= words.size())
                        return fail(std::string("-") + letter + " needs a value");
                    value = words[++i];
                }
                if (letter == 'x') return setTab(value);
                options.language = value;
                return std::nullopt;
            }
            if (letter == 'h') {
                std::fputs(kViewHelp, stdout);
                return kExitOk;
            }
            if (letter == 'P') return std::nullopt;  // less's prompt: the status line is ours
            if (!flag(letter)) return fail(std::string("unknown option '-") + letter + "'");
        }
        return std::nullopt;
    }

    // The LESS variable as less reads it: letters run together, with or without dashes; a
    // prompt (-P) takes the rest; values and letters the viewer does not know are passed over.
    void environment(std::string_view text) {
        // less's letters that take a text value, up to the next blank.
        constexpr std::string_view kValued = "bhjkoOptTyzD#";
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
                const std::string name(body.substr(0, equals));
                if (name != "help" && (equals < body.size() || !isValued(name)))
                    (void)longOption(name, value);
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
                flag(c);
                ++i;
            }
        }
    }

    std::optional<int> read(const std::vector<std::string>& words) {
        bool optionsEnded = false;
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (optionsEnded || word == "-" || word.size() < 2 ||
                (word[0] != '-' && word[0] != '+')) {
                options.files.push_back(word);
                continue;
            }
            std::optional<int> done;
            if (word == "--") {
                optionsEnded = true;
            } else if (word[0] == '+') {
                options.startCommands.push_back(word.substr(1));
            } else if (word[1] == '-') {
                std::string_view body = std::string_view(word).substr(2);
                const size_t equals = body.find('=');
                std::string value;
                if (equals != std::string_view::npos) {
                    value = body.substr(equals + 1);
                    body = body.substr(0, equals);
                } else if (isValued(body)) {
                    if (i + 1 >= words.size()) return fail("option '" + word + "' needs a value");
                    value = words[++i];
                }
                done = longOption(body, value);
            } else {
                done = letters(word, words, i);
            }
            if (done) return done;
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
