// Reading kestrel view's options (see less_options.h).
#include "kestrel/less_options.h"

#include <cstdio>
#include <sstream>

#include "kestrel/command_line.h"
#include "kestrel/commands.h"
#include "kestrel/glyphs.h"
#include "kestrel/plugin_module.h"

namespace kestrel {
namespace {

const char* const kViewHelp =
    "usage: kestrel view [OPTIONS] [FILE...]\n"
    "\n"
    "Pages through the files (standard input when none is given and it is not a terminal) in a\n"
    "full-screen viewer, coloured by the plug-in. The keys are those of less (press h in the\n"
    "viewer for the list). Options are also read from $LESS first.\n"
    "\n"
    "  -F              quit at once when the text fits one screen (printing it)\n"
    "  -R              show colour codes of the input as colours (always on)\n"
    "  -X              do not use the terminal's alternate screen\n"
    "  -S              chop long lines instead of wrapping them (the key -S toggles)\n"
    "  -N, --number    show line numbers (the keys -N toggle them)\n"
    "  -i, -I          searches ignore case unless the pattern has capitals / always\n"
    "  -x N, --tabs N  tab width (default 8; also --tab N)\n"
    "  --mouse         the mouse wheel scrolls\n"
    "  +G, +N, +/PAT, +F   start at the end, at line N, at PAT's first match, following\n"
    "  -l, --language NAME  show as the colour set's type NAME\n"
    "  --theme THEME   dark or light (also KESTREL_THEME; NO_COLOR: no colour)\n"
    "  --plugin PATH   the plug-in module (default: $KESTREL_PLUGIN, else the one beside\n"
    "                  kestrel: ../lib/prismel/prismel.so or ../lib/prismel.so)\n"
    "  --name NAME     the file name told to the plug-in (it picks the file type by it)\n"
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
    bool fromEnvironment;  // unknown letters pass

    std::optional<int> fail(const std::string& message) {
        reportError("view: " + message + " (try 'kestrel view --help')");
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
        if (name == "number") options.numbers = true;
        else if (name == "mouse") options.mouse = true;
        else if (name == "chop-long-lines") options.chop = true;
        else if (name == "quit-if-one-screen") options.quitIfOneScreen = true;
        else if (name == "no-init") options.keepScreen = true;
        else if (name == "RAW-CONTROL-CHARS" || name == "raw-control-chars") return std::nullopt;
        else if (name == "ignore-case") options.searchCase = SearchCase::Smart;
        else if (name == "IGNORE-CASE") options.searchCase = SearchCase::Ignore;
        else if (name == "plugin") options.pluginPath = value;
        else if (name == "tab" || name == "tabs") return setTab(value);
        else if (name == "name") {
            options.name = value;
            options.nameGiven = true;
        } else if (name == "language") options.language = value;
        else if (name == "theme") options.theme = value;
        else if (!fromEnvironment) return fail("unknown option '--" + std::string(name) + "'");
        return std::nullopt;
    }

    // One word of single letters: "-FRX", "-x4", "-N".
    std::optional<int> letters(std::string_view word, const std::vector<std::string>& words,
                               size_t& i) {
        for (size_t k = 1; k < word.size(); ++k) {
            const char letter = word[k];
            // Letters that take a value take the rest of the word, or the next word.
            if (letter == 'x' || letter == 'l') {
                std::string value(word.substr(k + 1));
                if (value.empty()) {
                    if (i + 1 >= words.size()) return fail(std::string("-") + letter + " needs a value");
                    value = words[++i];
                }
                if (letter == 'x') return setTab(value);
                options.language = value;
                return std::nullopt;
            }
            switch (letter) {
                case 'F': options.quitIfOneScreen = true; break;
                case 'R':
                case 'r': break;  // colour codes are always shown as colours
                case 'X': options.keepScreen = true; break;
                case 'S': options.chop = true; break;
                case 'N': options.numbers = true; break;
                case 'i': options.searchCase = SearchCase::Smart; break;
                case 'I': options.searchCase = SearchCase::Ignore; break;
                case 'h':
                    if (!fromEnvironment) {
                        std::fputs(kViewHelp, stdout);
                        return kExitOk;
                    }
                    break;
                default:
                    if (!fromEnvironment)
                        return fail(std::string("unknown option '-") + letter + "'");
            }
        }
        return std::nullopt;
    }

    std::optional<int> read(const std::vector<std::string>& words) {
        bool optionsEnded = false;
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (optionsEnded || word == "-" || word.size() < 2 ||
                (word[0] != '-' && word[0] != '+')) {
                if (!fromEnvironment) options.files.push_back(word);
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

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

std::optional<int> readViewOptions(std::string_view lessVariable,
                                   const std::vector<std::string>& args, ViewOptions& options) {
    options.pluginPath = defaultPluginPath();
    // LESS may leave out the dash: LESS=FRX is -FRX.
    std::vector<std::string> words = wordsOf(lessVariable);
    for (std::string& word : words) {
        if (word[0] != '-' && word[0] != '+') word.insert(0, "-");
    }
    if (auto done = Reader{options, true}.read(words)) return done;
    return Reader{options, false}.read(args);
}

}  // namespace kestrel
