// Reading and settling kestrel cat's options (see cat_options.h).
#include "kestrel/cat_options.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kestrel/colorset_check.h"
#include "kestrel/colorset_types.h"
#include "kestrel/commands.h"
#include "kestrel/glyphs.h"
#include "kestrel/plugin_module.h"
#include "kestrel/terminal_background.h"
#include "kestrel/themes.h"
#include "kestrel/user_colorset.h"
#include "kestrel/user_config.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

using tool_options::GivenOption;
using tool_options::OptionSpec;
using tool_options::quoteName;

// The same rows serve both readCommandLine calls (command line and config file) and optionHelp, so
// a new row is accepted in all three places at once. It also needs a branch in applyFinalOption,
// applyLookOption or applyInputOption: a name that none of them knows falls through without an
// error and has no effect.
constexpr OptionSpec kOptions[] = {
    {"language", 'l', "NAME", "show as the colour set's type NAME (see --list-languages)"},
    {"map-syntax", 'm', "GLOB:TYPE", "show files whose name fits GLOB as TYPE (\"*.conf:ini\")"},
    {"list-languages", 'L', "", "the colour set's types: name, description, file-name pattern"},
    {"line-range", 'r', "A:B", "show only lines A to B (also A:, :B, A:+N, N; repeatable)"},
    {"highlight-line", 'H', "N[:M]", "set line N (or N to M) apart with a background"},
    {"style", 0, "LIST", "numbers, header, grid, changes (git), plain (default), full"},
    {"number", 'n', "", "line numbers (as --style=numbers)"},
    {"show-all", 'A', "", "show tabs, blanks, line ends and control bytes as marks"},
    {"plain", 'p', "", "no colour, no decorations: the file's bytes as they are"},
    {"color", 0, "WHEN", "auto (on a terminal, unless NO_COLOR is set), always, never"},
    {"colour", 0, "WHEN", ""},
    {"theme", 0, "NAME",
     "colour theme (see --list-themes; also KESTREL_THEME); auto (the default) asks the terminal "
     "for its background colour"},
    {"theme-dark", 0, "NAME", "the theme auto takes on a dark background (default dark)"},
    {"theme-light", 0, "NAME", "the theme auto takes on a light background (default light)"},
    {"list-themes", 0, "", "the themes, each with a sample in its colours"},
    {"color-depth", 0, "DEPTH", "16, 256 or 24bit (default: from COLORTERM and TERM)"},
    {"paging", 0, "WHEN", "auto (kestrel view when taller than the terminal), always, never"},
    {"tabs", 0, "N", "tab stops every N columns (default 8); 0 sends tabs as they are"},
    {"tab", 0, "N", ""},
    {"format", 0, "FORMAT",
     "ansi (default on a terminal), html, plain (default otherwise), attrs (per byte column the "
     "attribute byte as two hex digits)"},
    {"html-fragment", 0, "", "HTML: only the <pre>, without the page around it"},
    {"css", 0, "", "write the HTML style sheet of the theme and stop"},
    {"vga", 0, "", "ANSI: paint the text-mode colours exactly (no theme)"},
    {"plugin", 0, "PATH",
     "the plug-in module (default: $KESTREL_PLUGIN, else the one beside kestrel: "
     "../lib/prismel/prismel.so or ../lib/prismel.so)"},
    {"width", 0, "N", "window width in columns (default: the terminal's, else 80)"},
    {"height", 0, "N", "lines per page, one refresh each (default 4096)"},
    {"threads", 0, "N", "threads that paint (default: the cores kestrel may use; 1: one)"},
    {"chunk-lines", 0, "N", ""},
    {"cursor", 0, "LINE:COL", "put the cursor there (from 1): its bracket pair is painted"},
    {"name", 0, "NAME", "the file name told to the plug-in (it picks the type by it)"},
    {"config-file", 0, "", "print the config file's path and stop"},
    {"no-config", 0, "", "read no config file"},
    tool_options::kHelpOption,
    tool_options::kVersionOption,
};

// Ends with an empty line because catHelp appends the option list straight after it.
const char* const kHelpHead =
    "usage: kestrel cat [OPTIONS] [FILE...]\n"
    "\n"
    "Writes each FILE (\"-\", or no FILE with a pipe on standard input: standard\n"
    "input) to standard output, coloured by the plug-in as an editor paging through\n"
    "it would show it. Options also come from the config file (see --config-file),\n"
    "one a line; the command line wins. Short options bundle (-pn); a value follows\n"
    "as --opt=V, --opt V or -xV.\n"
    "\n";

// The exit codes are spelled out as text here, so a change to the kExit constants has to be
// repeated by hand.
const char* const kHelpTail =
    "\n"
    "exit codes: 0 done, 2 bad command line or a file could not be read or shown,\n"
    "3 the plug-in could not be loaded\n";

// The options given, before the format is settled.
struct Given {
    // Empty until --format is given. settleFormat relies on that to tell a format the user asked
    // for from one it works out itself.
    std::optional<OutputFormat> format;
    std::string color = "auto";
    // Tells an explicit --color=auto from the default of the same value: settleFormat refuses the
    // explicit one beside --format=html or attrs, while the default passes.
    bool colorGiven = false;
    bool plain = false;
    bool css = false;
    bool listLanguages = false;
    bool listThemes = false;
    // While false, readCatOptions measures the terminal after all other options are settled.
    bool widthGiven = false;
    std::optional<ColorDepth> depth;
    // The theme by where it came from: the command line beats KESTREL_THEME beats the config.
    std::string themeFromArgs;
    // Kept apart from themeFromArgs so that KESTREL_THEME can rank between the two, and so that a
    // theme in the config file does not set off the --theme conflicts that settleFormat reports.
    std::string themeFromConfig;
    // What auto resolves to. The config file and the command line write the same slot, and the
    // command line is applied later, so it wins.
    std::string themeDark = "dark";
    std::string themeLight = "light";
    // The last --style replaces an earlier one as a whole; lists from two options are not merged.
    std::optional<Decorations> style;
    // Separate from style so that -n adds to whatever --style or -p decides, in either order on
    // the command line.
    bool numbers = false;
};

// Reports and hands back the exit code in one step, so that callers can write "return
// usageError(...)" from functions returning std::optional<int>, where a set value ends the
// command.
int usageError(const std::string& message) {
    reportError("cat: " + message + " (try 'kestrel cat --help')");
    return kExitUsage;
}

int badValue(const GivenOption& option) {
    return usageError("bad value " + quoteName(option.value) + " for " + option.typed);
}

// Used for error messages. The switch has no default, so a compiler can warn when a new
// OutputFormat lacks a name; the return after it satisfies the paths the switch does not cover.
const char* formatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Ansi: return "ansi";
        case OutputFormat::Html: return "html";
        case OutputFormat::Plain: return "plain";
        case OutputFormat::Attrs: return "attrs";
    }
    return "";
}

bool parseCursor(std::string_view text, long& line, long& column) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    auto l = tool_options::parseInteger(text.substr(0, colon), 1, 1L << 30);
    auto c = tool_options::parseInteger(text.substr(colon + 1), 1, 1L << 30);
    if (!l || !c) return false;
    line = *l - 1;
    column = *c - 1;
    return true;
}

// Items are taken from left to right and add up; "full" switches on all four, and "plain" adds
// nothing but clears nothing either, so "numbers,plain" still shows numbers. An empty list or a
// trailing comma is accepted, while an empty item before a comma, as in ",grid", is refused like
// an unknown word.
std::optional<Decorations> parseStyle(std::string_view list) {
    Decorations style;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        // The last item has no comma, and npos + 1 would wrap round to 0 and start the same list
        // again without end, hence the explicit empty view.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item == "numbers") {
            style.numbers = true;
        } else if (item == "header") {
            style.header = true;
        } else if (item == "grid") {
            style.grid = true;
        } else if (item == "changes") {
            style.changes = true;
        } else if (item == "full") {
            style = Decorations{true, true, true, true};
        } else if (item != "plain") {
            return std::nullopt;
        }
    }
    return style;
}

// A descriptor that is no terminal, a failed query and a terminal that reports zero columns all
// end in the same 80 columns.
long terminalWidth(int fd) {
    struct winsize size {};
    if (::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Runs after every option is applied, so a --plugin from the config file or the command line
// decides which colour set is listed.
void listLanguages(const std::string& pluginPath) {
    std::string warning;
    const std::string folder = userColorSetFolder(pluginPath, warning);
    if (!warning.empty()) reportWarning(warning + "; your descriptions are left out");
    // A user folder takes the place of the plug-in's own colour set; with an empty folder the list
    // comes from the path that belongs to the plug-in.
    const std::string colorSet =
        folder.empty() ? colorSetPathFor(pluginPath) : folder + "/colorset.hrc";
    OutputSink out(STDOUT_FILENO);
    for (const FileTypeInfo& type : readFileTypes(colorSet)) {
        std::string name = type.name;
        // Pads short names to 10 bytes. The max keeps longer ones whole, since a plain resize to
        // 10 would cut them off.
        name.resize(std::max<size_t>(name.size(), 10), ' ');
        std::string description = type.description;
        description.resize(std::max<size_t>(description.size(), 20), ' ');
        out.append(name + "  " + description + "  " + type.pattern + "\n");
    }
}

// Each theme's name, then with colour a sample line painted in its hues: keyword, type, string,
// number, comment, as the colour set paints them.
void listThemes(bool colour, ColorDepth depth) {
    OutputSink out(STDOUT_FILENO);
    struct Word {
        int color;
        std::string_view text;
    };
    // Read in a row, the words give: if (int n = 42) "text"; // comment. The blanks between words
    // sit in the entries of colour 7, which the loop below treats apart from the others.
    static constexpr Word kSample[] = {{14, "if"},       {7, " ("},  {10, "int"},
                                       {7, " n = "},     {13, "42"}, {7, ") "},
                                       {12, "\"text\""}, {7, "; "},  {8, "// comment"}};
    for (const Theme& theme : allThemes()) {
        std::string line(theme.name);
        // Columns are fixed: the name fills 18 bytes, "dark" or "light" follows, and the sample
        // starts at byte 25. This resize also shortens, so a theme name longer than 18 bytes would
        // lose its end.
        line.resize(18, ' ');
        line += theme.dark ? "dark" : "light";
        if (colour) {
            line.resize(25, ' ');
            for (const Word& word : kSample) {
                // Colour 7 becomes SGR 39, the terminal's own foreground, instead of a hue from
                // the theme. The other colours are looked up in the theme and written in the form
                // the colour depth allows.
                line +=
                    "\x1b[" +
                    (word.color == 7 ? std::string("39")
                                     : sgrForeground(textColor(theme, word.color, depth), depth)) +
                    "m";
                line += word.text;
            }
            // Resets the colour before the line ends, so the next theme's name is not painted in
            // the comment hue.
            line += "\x1b[0m";
        }
        out.append(line + "\n");
    }
}

// The options that end the command at once: --help, --version, --config-file.
std::optional<int> applyFinalOption(const GivenOption& option) {
    // The result is set only when the option was one of these two; otherwise the search goes on
    // with --config-file.
    if (auto answered = answerHelpOrVersion(option.spec->name, catHelp)) return answered;
    if (!option.is("config-file")) return std::nullopt;
    std::printf("%s\n", configFilePath().c_str());
    return kExitOk;
}

// The options of how the output looks; false when the option is none of them. exit is set when
// the value is bad.
bool applyLookOption(const GivenOption& option, bool fromConfig, Given& given, CatOptions& options,
                     std::optional<int>& exit) {
    const std::string& value = option.value;
    if (option.is("format")) {
        auto format = parseOutputFormat(value);
        // A bad value only records the exit code and the assignment below still stores an empty
        // format. Nothing reads it, because applyOption then returns the code and readCatOptions
        // stops. The other branches here work the same way.
        if (!format) exit = badValue(option);
        given.format = format;
    } else if (option.is("html-fragment")) {
        options.render.fragment = true;
    } else if (option.is("vga")) {
        options.render.vga = true;
    } else if (option.is("css")) {
        given.css = true;
    } else if (option.is("number")) {
        given.numbers = true;
    } else if (option.is("style")) {
        given.style = parseStyle(value);
        if (!given.style) exit = badValue(option);
    } else if (option.is("plain")) {
        given.plain = true;
    } else if (option.is("show-all")) {
        options.render.showAll = true;
    } else if (option.is("color") || option.is("colour")) {
        if (value != "auto" && value != "always" && value != "never") exit = badValue(option);
        given.color = value;
        given.colorGiven = true;
    } else if (option.is("theme") || option.is("theme-dark") || option.is("theme-light")) {
        // "auto" is accepted for --theme alone: the other two name what auto turns into, so auto
        // there would lead back to itself. Checking names here lets settleTheme look them up later
        // without an error path.
        if (findTheme(value) == nullptr && !(option.is("theme") && value == "auto")) {
            exit = usageError("no theme " + quoteName(value) + " for " + option.typed +
                              " (see --list-themes)");
        }
        // Only --theme has a slot for each source. For the dark and light themes the order in
        // which options are applied is enough to let the command line win.
        std::string& slot = option.is("theme-dark")    ? given.themeDark
                            : option.is("theme-light") ? given.themeLight
                            : fromConfig               ? given.themeFromConfig
                                                       : given.themeFromArgs;
        slot = value;
    } else if (option.is("color-depth")) {
        given.depth = parseColorDepth(value);
        if (!given.depth) exit = badValue(option);
    } else {
        return false;
    }
    // Also true after a bad value, so that applyOption returns the recorded code and does not
    // offer the option to applyInputOption.
    return true;
}

// The options of what is read and shown, and how it is paged.
std::optional<int> applyInputOption(const GivenOption& option, Given& given, CatOptions& options) {
    const std::string& value = option.value;
    if (option.is("list-languages")) {
        given.listLanguages = true;
    } else if (option.is("list-themes")) {
        given.listThemes = true;
    } else if (option.is("paging")) {
        static constexpr std::pair<std::string_view, Paging> kWhen[] = {
            {"auto", Paging::Auto}, {"always", Paging::Always}, {"never", Paging::Never}};
        auto when = std::find_if(std::begin(kWhen), std::end(kWhen),
                                 [&](const auto& w) { return w.first == value; });
        if (when == std::end(kWhen)) return badValue(option);
        options.paging = when->second;
    } else if (option.is("language")) {
        // An empty language stands for "not given" in CatOptions, so an empty value cannot be let
        // through as a choice.
        if (value.empty()) return badValue(option);
        options.language = value;
    } else if (option.is("map-syntax")) {
        auto mapping = parseSyntaxMapping(value);
        if (!mapping) return badValue(option);
        // Mappings pile up rather than replace each other, those of the config file ahead of those
        // from the command line.
        options.syntaxMap.push_back(*mapping);
    } else if (option.is("line-range") || option.is("highlight-line")) {
        auto range = parseLineRange(value);
        if (!range) return badValue(option);
        (option.is("line-range") ? options.ranges : options.highlights).add(*range);
    } else if (option.is("plugin")) {
        options.pluginPath = value;
    } else if (option.is("tabs") || option.is("tab")) {
        // Zero is within range here, unlike for the width, height, thread and chunk counts below,
        // since it has a meaning of its own: tabs are sent as they are.
        auto tab = tool_options::parseInteger(value, 0, kMaxTab);
        if (!tab) return badValue(option);
        options.render.tab = static_cast<int>(*tab);
        options.render.expandTabs = true;
    } else if (option.is("width")) {
        auto width = tool_options::parseInteger(value, 1, kMaxColumns);
        if (!width) return badValue(option);
        options.render.width = *width;
        given.widthGiven = true;
    } else if (option.is("height")) {
        auto height = tool_options::parseInteger(value, 1, kTallestPage);
        if (!height) return badValue(option);
        options.height = *height;
    } else if (option.is("threads")) {
        // Starts at 1 because 0 in CatOptions means that the number of threads is chosen from the
        // available cores. The upper bound keeps the cast to int below from losing anything.
        auto threads = tool_options::parseInteger(value, 1, kMostThreads);
        if (!threads) return badValue(option);
        options.threads = static_cast<int>(*threads);
    } else if (option.is("chunk-lines")) {
        // Here too 0 is kept out of the user's reach: it is the stored default, which lets the
        // file's size decide.
        auto lines = tool_options::parseInteger(value, 1, kMaxChunkLines);
        if (!lines) return badValue(option);
        options.chunkLines = *lines;
    } else if (option.is("cursor")) {
        if (!parseCursor(value, options.cursorLine, options.cursorColumn)) return badValue(option);
    } else if (option.is("name")) {
        options.name = value;
        // Records that --name was used even when its value is empty, which the string alone could
        // not show; settleFormat needs it to refuse --name together with -l.
        options.nameGiven = true;
    }
    // Reached by --no-config as well, which readCatOptions has already looked for in the command
    // line. Written in the config file it therefore changes nothing.
    return std::nullopt;
}

// Applies one option; returns an exit code when the command line is bad or the command done.
std::optional<int> applyOption(const GivenOption& option, bool fromConfig, Given& given,
                               CatOptions& options) {
    // Options act in the order they were given, so "--tabs=x --help" reports the bad tab value,
    // while "--help --tabs=x" gets as far as the help and stops there.
    if (auto done = applyFinalOption(option)) return done;
    std::optional<int> exit;
    if (applyLookOption(option, fromConfig, given, options, exit)) return exit;
    return applyInputOption(option, given, options);
}

// Settles the format from --format, --color, -p, NO_COLOR and the terminal, and refuses what
// makes no sense with it. Returns an exit code when the command line is bad.
std::optional<int> settleFormat(const Given& given, CatOptions& options) {
    // Starts as the format asked for and is filled in step by step by -p, --html-fragment and at
    // last the terminal. The checks between depend on this order, as each sees only what the steps
    // before it have settled.
    std::optional<OutputFormat> format = given.format;
    if (given.plain) {
        if (format && *format != OutputFormat::Plain)
            return usageError("-p/--plain and --format=" + std::string(formatName(*format)));
        format = OutputFormat::Plain;
    }
    // The format may come from --format or from -p, which is why the message can end in " (-p)".
    // For instance, --color=always with -p is refused and --color=never with --format=plain
    // passes, but HTML and attrs refuse any explicit --color, even auto.
    if (given.colorGiven && format) {
        bool colour = *format == OutputFormat::Ansi;
        if ((given.color == "always" && !colour) || (given.color == "never" && colour) ||
            *format == OutputFormat::Html || *format == OutputFormat::Attrs) {
            return usageError("--color=" + given.color + " makes no sense with --format=" +
                              formatName(*format) + (given.plain ? " (-p)" : ""));
        }
    }
    // Implies HTML when no format is set. Because -p has already set Plain by now, -p with
    // --html-fragment ends in the error.
    if (options.render.fragment) {
        if (format && *format != OutputFormat::Html)
            return usageError("--html-fragment needs --format=html");
        format = OutputFormat::Html;
    }
    if (given.css && format && *format != OutputFormat::Html)
        return usageError("--css needs --format=html");
    const bool terminal = ::isatty(STDOUT_FILENO);
    // Nothing has named a format, so colour decides. "always" gives ANSI even into a pipe and
    // regardless of NO_COLOR; "auto" needs a terminal and NO_COLOR unset or empty; "never" gives
    // Plain.
    if (!format) {
        const char* noColor = std::getenv("NO_COLOR");
        bool colour = given.color == "always" || (given.color == "auto" && terminal &&
                                                  (noColor == nullptr || *noColor == '\0'));
        format = colour ? OutputFormat::Ansi : OutputFormat::Plain;
    } else if (options.render.vga && *format != OutputFormat::Ansi) {
        // Applies only to a format that was chosen. When Plain was worked out above, as with
        // output into a pipe, --vga passes without an error.
        return usageError("--vga needs ANSI output, not --format=" +
                          std::string(formatName(*format)));
    }
    // The test of given.format limits this to an explicit --format. A --theme with -p, or with
    // output that became plain because it goes to a pipe, is accepted.
    if (!given.themeFromArgs.empty() &&
        (*format == OutputFormat::Plain || *format == OutputFormat::Attrs) && given.format) {
        return usageError("--theme makes no sense with --format=" +
                          std::string(formatName(*format)));
    }
    if (options.render.vga && !given.themeFromArgs.empty())
        return usageError("--vga paints exact colours; --theme does not apply");
    // A reference, so the lines below write straight into the render options. -p drops whatever
    // --style asked for, typically from the config file, but -n is added afterwards, so -pn gives
    // plain text with line numbers.
    Decorations& style = options.render.decorations;
    style = given.plain ? Decorations{} : given.style.value_or(Decorations{});
    style.numbers = style.numbers || given.numbers;
    if (style.any() && *format == OutputFormat::Attrs)
        return usageError("-n/--number and --style make no sense with --format=attrs");
    if (options.nameGiven && !options.language.empty())
        return usageError("give either --name or -l/--language");
    options.format = *format;
    options.render.terminal = terminal;
    options.render.depth = given.depth.value_or(depthFromEnvironment());
    return std::nullopt;
}

// The theme: the command line's, KESTREL_THEME, the config's, else auto. Auto asks the terminal
// only when colour goes to a terminal that is also the input, so that nothing waits for an
// answer that cannot come; without one it is the dark theme.
std::optional<int> settleTheme(const Given& given, CatOptions& options) {
    // Needs options.format, so it must run after settleFormat. It has no failing path of its own,
    // as unknown names from options were refused when they were applied.
    std::string name = given.themeFromArgs;
    if (name.empty()) {
        const char* env = std::getenv("KESTREL_THEME");
        // A variable set to the empty string counts as unset.
        if (env != nullptr && *env != '\0') {
            if (findTheme(env) != nullptr || std::string_view(env) == "auto") {
                name = env;
            } else {
                reportWarning("KESTREL_THEME=" + quoteName(env) +
                              " is no theme (see kestrel cat --list-themes); using auto");
            }
        }
    }
    if (name.empty()) name = given.themeFromConfig.empty() ? "auto" : given.themeFromConfig;
    if (name == "auto") {
        bool light = false;
        // The question is put to the terminal only when a theme's colours will be used: --vga
        // paints without one, and the other formats are not ANSI.
        if (options.format == OutputFormat::Ansi && !options.render.vga &&
            ::isatty(STDOUT_FILENO) && ::isatty(STDIN_FILENO)) {
            light = terminalIsLight().value_or(false);
        }
        name = light ? given.themeLight : given.themeDark;
    }
    // readCatOptions dereferences this pointer for --css, so the name must be known. Names from
    // options and the environment have been checked with findTheme; the built-in "dark" and
    // "light" have not, so themes of those names must stay in the table.
    options.render.theme = findTheme(name);
    return std::nullopt;
}

}  // namespace

tool_options::OptionTable catOptionTable() { return kOptions; }

std::string catHelp() {
    return std::string(kHelpHead) + tool_options::optionHelp(kOptions) + kHelpTail;
}

// Parses the command line, then the config file, applies both to the same state, and settles
// format, theme, files and width in that order, as each step uses results of those before it. An
// empty result means that options is complete and the command should go on; a set one is the exit
// code, and options may then be only partly filled.
std::optional<int> readCatOptions(const std::vector<std::string>& args, CatOptions& options) {
    std::string error;
    // Parsed ahead of the config file, though applied after it, because --no-config has to be
    // known before that file is read.
    auto parsed = tool_options::readCommandLine(kOptions, args, error);
    if (!parsed) return usageError(error);
    const bool noConfig = std::any_of(parsed->options.begin(), parsed->options.end(),
                                      [](const GivenOption& o) { return o.is("no-config"); });
    std::vector<std::string> configWords;
    const std::string configPath = configFilePath();
    // With --no-config the word list stays empty, so the parse below yields no options and no
    // special case is needed.
    if (!noConfig && !readConfigWords(configPath, configWords, error)) return usageError(error);
    auto config = tool_options::readCommandLine(kOptions, configWords, error);
    // A file name in the config file would be shown on every run, so operands are refused there.
    if (!config || !config->operands.empty()) {
        return usageError(
            "config file " + quoteName(configPath) + ": " +
            (config ? "no file names here (" + quoteName(config->operands[0]) + ")" : error));
    }
    Given given;
    // Set before any option is applied, so that --plugin from either source overwrites it.
    options.pluginPath = defaultPluginPath();
    // Config options go first, so a later single value wins: --tabs=4 here and --tabs=8 on the
    // command line give 8. Repeatable options such as --line-range collect from both, and switches
    // such as --number stay on, since no option turns them off again.
    for (const GivenOption& option : config->options)
        if (auto done = applyOption(option, true, given, options)) return done;
    for (const GivenOption& option : parsed->options)
        if (auto done = applyOption(option, false, given, options)) return done;
    if (auto done = settleFormat(given, options)) return done;
    if (given.listLanguages) {
        listLanguages(options.pluginPath);
        return kExitOk;
    }
    // Placed after settleFormat, whose format and colour depth it needs, and before settleTheme,
    // so that a mere list does not ask the terminal for its background.
    if (given.listThemes) {
        listThemes(options.format == OutputFormat::Ansi, options.render.depth);
        return kExitOk;
    }
    if (auto done = settleTheme(given, options)) return done;
    // Comes after settleTheme because the style sheet is made from the chosen theme. File names
    // are refused, since no file would be read.
    if (given.css) {
        if (!parsed->operands.empty())
            return usageError("--css writes the style sheet only; give no file");
        std::fputs(htmlStyleSheet(*options.render.theme).c_str(), stdout);
        return kExitOk;
    }
    options.files = parsed->operands;
    if (options.files.empty()) {
        // Without a file name, piped input is read as "-". A terminal on standard input would
        // leave the command waiting for someone to type, so that is an error instead.
        if (::isatty(STDIN_FILENO)) return usageError("no file given");
        options.files.push_back("-");
    }
    // Follows standard output, where the text goes, so output into a pipe or a file is laid out
    // for 80 columns unless --width says otherwise.
    if (!given.widthGiven) options.render.width = terminalWidth(STDOUT_FILENO);
    return std::nullopt;
}

}  // namespace kestrel
