// kestrel cat: shows files as an editor would show them while paging through them from top to
// bottom. For each file it opens an editor, moves the window down one page at a time with one
// refresh event per page, writes the page's lines with the colours the plug-in painted, and
// closes the editor again. The input is read as it is shown (see line_stream.h).
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kestrel/colorset_audit.h"
#include "kestrel/colorset_check.h"
#include "kestrel/colorset_types.h"
#include "kestrel/command_line.h"
#include "kestrel/commands.h"
#include "kestrel/diff_painter.h"
#include "kestrel/editor_window.h"
#include "kestrel/glyphs.h"
#include "kestrel/line_stream.h"
#include "kestrel/plugin_module.h"
#include "kestrel/renderer.h"

namespace kestrel {
namespace {

const char* const kCatHelp =
    "usage: kestrel cat [OPTIONS] [FILE...]\n"
    "\n"
    "Writes each FILE (\"-\", or no FILE with a pipe on standard input: standard input) to\n"
    "standard output, coloured by the plug-in as an editor paging through it would show it.\n"
    "\n"
    "  -l, --language NAME  show as the colour set's type NAME (see --list-languages)\n"
    "  --list-languages  the colour set's types: name, description, file-name pattern\n"
    "  -n, --number      line numbers in a gutter before each line\n"
    "  --color=WHEN      auto (colour on a terminal, unless NO_COLOR is set), always, never\n"
    "  -p, --plain       no colour: the file's bytes as they are (as --format=plain)\n"
    "  --theme=THEME     dark (default) or light, for the terminal's background (also from\n"
    "                    KESTREL_THEME); COLORTERM=truecolor gives the exact hues\n"
    "  --format=FORMAT   ansi (default on a terminal), html, plain (default otherwise), or\n"
    "                    attrs: per line, the attribute byte of every byte column as two\n"
    "                    hex digits (foreground low nibble, background high nibble)\n"
    "  --html-fragment   HTML: only the <pre>, without the page around it\n"
    "  --css             write the HTML style sheet (for --html-fragment pages) and stop\n"
    "  --vga             ANSI: paint every colour exactly (also black backgrounds and light\n"
    "                    grey text, which otherwise take the terminal's own colours)\n"
    "  --plugin PATH     the plug-in module (default: $KESTREL_PLUGIN, else the one beside\n"
    "                    kestrel: ../lib/prismel/prismel.so or ../lib/prismel.so)\n"
    "  --tab N           tab width when showing (default 8)\n"
    "  --width N         window width in columns (default: the terminal's, else 80)\n"
    "  --height N        lines per page, one refresh each (default 4096)\n"
    "  --cursor LINE:COL put the cursor there (counted from 1) so that the bracket pair at\n"
    "                    it is painted; without it no bracket is painted\n"
    "  --name NAME       the file name told to the plug-in (it picks the file type by it;\n"
    "                    useful with \"-\")\n"
    "  -h, --help        this text\n"
    "\n"
    "exit codes: 0 done, 1 a file could not be read or shown, 2 bad command line,\n"
    "3 the plug-in could not be loaded\n";

// The longest line the plug-in can take columns of; wider windows gain nothing.
constexpr long kMaxColumns = 32767;
// The plug-in holds a window at most this tall. A page this tall makes a refresh re-read only
// the type's backparse lines of the page before (the restart rule: the previous top, but at
// most backparse lines above the window), not the whole of it.
constexpr long kTallestPage = 4096;
// A page also ends once it holds this much text, so that two held pages stay small.
constexpr size_t kPageBytes = 8u << 20;

struct CatOptions {
    OutputFormat format = OutputFormat::Plain;
    RenderOptions render;
    std::string pluginPath;
    long height = kTallestPage;
    long cursorLine = -1;
    long cursorColumn = 0;
    std::string name;
    bool nameGiven = false;
    std::string language;
    std::vector<std::string> files;
};

long terminalWidth(int fd) {
    struct winsize size {};
    if (::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

bool parseCursor(std::string_view text, long& line, long& column) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    auto l = parseInteger(text.substr(0, colon), 1, 1L << 30);
    auto c = parseInteger(text.substr(colon + 1), 1, 1L << 30);
    if (!l || !c) return false;
    line = *l - 1;
    column = *c - 1;
    return true;
}

std::optional<Theme> parseTheme(std::string_view name) {
    if (name == "dark") return Theme::Dark;
    if (name == "light") return Theme::Light;
    return std::nullopt;
}

int usageError(const std::string& message) {
    reportError("cat: " + message + " (try 'kestrel cat --help')");
    return kExitUsage;
}

const char* formatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Ansi: return "ansi";
        case OutputFormat::Html: return "html";
        case OutputFormat::Plain: return "plain";
        case OutputFormat::Attrs: return "attrs";
    }
    return "";
}

void listLanguages(const std::string& pluginPath) {
    OutputSink out(STDOUT_FILENO);
    for (const FileTypeInfo& type : readFileTypes(colorSetPathFor(pluginPath))) {
        std::string name = type.name;
        name.resize(std::max<size_t>(name.size(), 10), ' ');
        std::string description = type.description;
        description.resize(std::max<size_t>(description.size(), 20), ' ');
        out.append(name + "  " + description + "  " + type.pattern + "\n");
    }
}

// The options given, before the format is settled.
struct Given {
    std::optional<OutputFormat> format;
    std::string color = "auto";
    bool colorGiven = false;
    bool plain = false;
    bool css = false;
    bool list = false;
    bool themeGiven = false;
    bool widthGiven = false;
};

// Settles the format from --format, --color, -p, NO_COLOR and the terminal, and refuses what
// makes no sense with it. Returns an exit code when the command line is bad.
std::optional<int> settleFormat(const Given& given, CatOptions& options) {
    std::optional<OutputFormat> format = given.format;
    if (given.plain) {
        if (format && *format != OutputFormat::Plain)
            return usageError("-p/--plain and --format=" + std::string(formatName(*format)));
        format = OutputFormat::Plain;
    }
    if (given.colorGiven && format) {
        bool colour = *format == OutputFormat::Ansi;
        if ((given.color == "always" && !colour) || (given.color == "never" && colour) ||
            *format == OutputFormat::Html || *format == OutputFormat::Attrs) {
            return usageError("--color=" + given.color + " makes no sense with --format=" +
                              formatName(*format) + (given.plain ? " (-p)" : ""));
        }
    }
    if (options.render.fragment) {
        if (format && *format != OutputFormat::Html)
            return usageError("--html-fragment needs --format=html");
        format = OutputFormat::Html;
    }
    if (given.css && format && *format != OutputFormat::Html)
        return usageError("--css needs --format=html");
    const bool terminal = ::isatty(STDOUT_FILENO);
    if (!format) {
        const char* noColor = std::getenv("NO_COLOR");
        bool colour = given.color == "always" || (given.color == "auto" && terminal &&
                                                  (noColor == nullptr || *noColor == '\0'));
        format = colour ? OutputFormat::Ansi : OutputFormat::Plain;
    } else if (options.render.vga && *format != OutputFormat::Ansi) {
        return usageError("--vga needs ANSI output, not --format=" +
                          std::string(formatName(*format)));
    }
    if (given.themeGiven && (*format == OutputFormat::Plain || *format == OutputFormat::Attrs) &&
        given.format) {
        return usageError("--theme makes no sense with --format=" +
                          std::string(formatName(*format)));
    }
    if (options.render.vga && given.themeGiven)
        return usageError("--vga paints exact colours; --theme does not apply");
    if (options.render.numbers && *format == OutputFormat::Attrs)
        return usageError("-n/--number makes no sense with --format=attrs");
    if (options.nameGiven && !options.language.empty())
        return usageError("give either --name or -l/--language");
    options.format = *format;
    options.render.terminal = terminal;
    const char* colorTerm = std::getenv("COLORTERM");
    options.render.trueColor =
        colorTerm != nullptr &&
        (std::string_view(colorTerm) == "truecolor" || std::string_view(colorTerm) == "24bit");
    return std::nullopt;
}

// Reads the command line into options; returns an exit code when the command is done already.
std::optional<int> readOptions(const std::vector<std::string>& args, CatOptions& options) {
    std::string error;
    auto parsed = parseCommandLine(
        args,
        {"format", "plugin", "tab", "width", "height", "cursor", "name", "l", "language", "theme"},
        error);
    if (!parsed) return usageError(error);
    Given given;
    auto bad = [](const Option& option) {
        return usageError("bad value '" + option.value + "' for " +
                          std::string(option.name.size() == 1 ? "-" : "--") + option.name);
    };
    options.pluginPath = defaultPluginPath();
    if (const char* theme = std::getenv("KESTREL_THEME"); theme != nullptr && *theme != '\0') {
        if (auto t = parseTheme(theme)) {
            options.render.theme = *t;
        } else {
            reportWarning(std::string("KESTREL_THEME='") + theme +
                          "' is not dark or light; using dark");
        }
    }
    for (const Option& option : parsed->options) {
        const std::string& name = option.name;
        const bool flag = !option.hasValue;
        if (name == "h" || name == "help") {
            std::fputs(kCatHelp, stdout);
            return kExitOk;
        } else if (name == "format") {
            auto format = parseOutputFormat(option.value);
            if (!format) return bad(option);
            given.format = *format;
        } else if (name == "html-fragment" && flag) {
            options.render.fragment = true;
        } else if (name == "vga" && flag) {
            options.render.vga = true;
        } else if (name == "css" && flag) {
            given.css = true;
        } else if ((name == "n" || name == "number") && flag) {
            options.render.numbers = true;
        } else if ((name == "p" || name == "plain") && flag) {
            given.plain = true;
        } else if (name == "list-languages" && flag) {
            given.list = true;
        } else if (name == "color" || name == "colour") {
            if (option.value != "auto" && option.value != "always" && option.value != "never")
                return bad(option);
            given.color = option.value;
            given.colorGiven = true;
        } else if (name == "theme") {
            auto theme = parseTheme(option.value);
            if (!theme) return bad(option);
            options.render.theme = *theme;
            given.themeGiven = true;
        } else if (name == "l" || name == "language") {
            if (option.value.empty()) return bad(option);
            options.language = option.value;
        } else if (name == "plugin") {
            options.pluginPath = option.value;
        } else if (name == "tab") {
            auto tab = parseInteger(option.value, 1, kMaxTab);
            if (!tab) return bad(option);
            options.render.tab = static_cast<int>(*tab);
        } else if (name == "width") {
            auto width = parseInteger(option.value, 1, kMaxColumns);
            if (!width) return bad(option);
            options.render.width = *width;
            given.widthGiven = true;
        } else if (name == "height") {
            auto height = parseInteger(option.value, 1, kTallestPage);
            if (!height) return bad(option);
            options.height = *height;
        } else if (name == "cursor") {
            if (!parseCursor(option.value, options.cursorLine, options.cursorColumn))
                return bad(option);
        } else if (name == "name") {
            options.name = option.value;
            options.nameGiven = true;
        } else {
            return usageError("unknown option '" + std::string(name.size() == 1 ? "-" : "--") +
                              name + "'");
        }
    }
    if (auto done = settleFormat(given, options)) return done;
    if (given.list) {
        listLanguages(options.pluginPath);
        return kExitOk;
    }
    if (given.css) {
        if (!parsed->operands.empty())
            return usageError("--css writes the style sheet only; give no file");
        std::fputs(htmlStyleSheet(options.render.theme).c_str(), stdout);
        return kExitOk;
    }
    options.files = parsed->operands;
    if (options.files.empty()) {
        if (::isatty(STDIN_FILENO)) return usageError("no file given");
        options.files.push_back("-");
    }
    if (!given.widthGiven) options.render.width = terminalWidth(STDOUT_FILENO);
    return std::nullopt;
}

// The file name told to the plug-in: --name, a name the type of -l fits, or the path. Standard
// input is "-", a name only the colour set's catch-all type fits, so its first line decides.
std::optional<std::string> pluginFileName(const CatOptions& options, const std::string& path,
                                          const std::string& colorSet) {
    if (options.nameGiven) return options.name;
    if (!options.language.empty()) {
        std::vector<FileTypeInfo> types = readFileTypes(colorSet);
        std::string known;
        for (const FileTypeInfo& type : types) {
            if (type.name == options.language) return sampleFileName(type.pattern);
            known += (known.empty() ? "" : ", ") + type.name;
        }
        reportError("cat: the colour set has no type '" + options.language + "'" +
                    (known.empty() ? std::string() : " (it has " + known + ")"));
        return std::nullopt;
    }
    return path;
}

// Opens a file for reading ("-": standard input); -1 with error set on failure.
int openInput(const std::string& path, std::string& error) {
    const std::string shown = path == "-" ? std::string("standard input") : "'" + path + "'";
    int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        if (fd > STDIN_FILENO) ::close(fd);
        return -1;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "cannot show " + shown + ": it is a directory";
        if (fd > STDIN_FILENO) ::close(fd);
        return -1;
    }
    return fd;
}

// Writes held line n, and the rest of it when only its head is held.
bool writeLine(LineStream& stream, long n, Renderer& renderer, OutputSink& out,
               std::span<const Cell> cells) {
    renderer.beginLine(out, n + 1);
    renderer.text(out, *stream.line(n), cells);
    std::string ending(stream.ending(n));
    if (stream.isCut(n) &&
        !stream.readRest([&](std::string_view piece) { renderer.text(out, piece, {}); }, ending)) {
        return false;
    }
    renderer.endLine(out, ending);
    return true;
}

// The plug-in's region table had 100 rows whatever the window's height (rows below get the
// default colour only) before it grew with the window. Two editors show the first lines: one in
// a window of 200 rows, one rows 100 to 199 in a window of 100; when their colours differ,
// pages are 100 rows tall for the rest of the run. The check parses 400 lines once.
constexpr long kShortWindow = 100;
// The editors of a diff's files are numbered apart from the pages' editors.
constexpr int kFirstDiffEditor = 1 << 20;

bool paintsTallWindows(LineStream& stream, PluginModule& plugin, int& editorId,
                       const std::string& fileName, EditorWindow::View view) {
    EditorWindow tall(editorId++, fileName, stream);
    EditorWindow shortWindow(editorId++, fileName, stream);
    view.topLine = 0;
    view.height = 2 * kShortWindow;
    tall.setView(view);
    tall.refresh(plugin);
    view.topLine = kShortWindow;
    view.height = kShortWindow;
    shortWindow.setView(view);
    shortWindow.refresh(plugin);
    bool same = true;
    for (long n = kShortWindow; n < 2 * kShortWindow && stream.line(n); ++n) {
        auto a = tall.colors().cells(n);
        auto b = shortWindow.colors().cells(n);
        same = same && std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    tall.close(plugin);
    shortWindow.close(plugin);
    return same;
}

// The page height of a run: tall unless the plug-in turned out to paint only 100 rows.
struct PageHeight {
    long rows;
    bool checked = false;
};

// Pages through one input in editors numbered from editorId on; false on a read error.
// painted: any refresh was answered with a repaint.
bool showStream(LineStream& stream, const std::string& fileName, int& editorId,
                PluginModule& plugin, Renderer& renderer, OutputSink& out,
                const CatOptions& options, PageHeight& pages, bool& painted) {
    long& height = pages.rows;
    EditorWindow window(editorId++, fileName, stream);
    std::unique_ptr<DiffPainter> diff;  // a diff is painted in the languages of its files
    long top = 0;
    for (;;) {
        if (!stream.readPage(top, static_cast<size_t>(height), kPageBytes)) return false;
        const long end = std::min(stream.endLine(), top + height);
        if (end == top) break;
        EditorWindow::View view;
        view.topLine = top;
        view.height = height;
        // The whole page fits the window, so the type's default colour covers every line.
        size_t longest = 0;
        for (long n = top; n < end; ++n) longest = std::max(longest, stream.line(n)->size());
        view.width = std::max(options.render.width,
                              static_cast<long>(std::min<size_t>(longest, kMaxColumns)));
        view.shownWidth = options.render.width;
        view.cursorLine = options.cursorLine;
        view.cursorColumn = options.cursorColumn;
        if (!pages.checked && top == 0 && height > kShortWindow && end > kShortWindow) {
            pages.checked = true;
            if (!paintsTallWindows(stream, plugin, editorId, fileName, view)) {
                height = kShortWindow;
                continue;
            }
        }
        window.setView(view);
        if (window.refresh(plugin) != 0) painted = true;
        if (top == 0 && DiffLayout::looksLikeDiff(stream, fileName))
            diff = std::make_unique<DiffPainter>(stream, plugin, kFirstDiffEditor);
        if (diff) diff->paint(top, end - top, view.width);
        for (long n = top; n < end; ++n) {
            std::span<const Cell> cells = window.colors().cells(n);
            if (diff) cells = diff->cells(n, cells);
            // Without a background painted, nothing past the text shows.
            if (!window.colors().mayShowBackground(n))
                cells = cells.first(std::min(cells.size(), stream.line(n)->size()));
            if (!writeLine(stream, n, renderer, out, cells)) return false;
        }
        if (stream.finished() && end == stream.endLine()) break;
        // The next refresh restarts at most at this page's top: keep it, forget the one before.
        stream.dropBefore(top);
        top = end;
        // A pipe that has nothing more ready yet: what was read is shown now.
        out.flush();
    }
    window.close(plugin);
    return true;
}

}  // namespace

int runCat(const std::vector<std::string>& args) {
    CatOptions options;
    if (auto done = readOptions(args, options)) return *done;

    std::string error;
    auto plugin = PluginModule::load(options.pluginPath, &EditorWindow::control, error);
    if (!plugin) {
        reportError(error);
        return kExitPluginError;
    }
    const std::string colorSet = colorSetPathFor(plugin->modulePath());
    ColorSetAudit audit(colorSet);
    auto renderer = makeRenderer(options.format, options.render);
    OutputSink out(STDOUT_FILENO);
    int status = kExitOk;
    bool colorSetChecked = false;
    const bool several = options.files.size() > 1;
    renderer->beginOutput(out);
    int editorId = 1;
    PageHeight pages{options.height};
    for (const std::string& path : options.files) {
        auto fileName = pluginFileName(options, path, colorSet);
        if (!fileName) return kExitUsage;
        int fd = openInput(path, error);
        if (fd < 0) {
            out.flush();
            reportError(error);
            status = kExitFileError;
            continue;
        }
        LineStream stream(fd);
        const std::string_view shown =
            path == "-" ? std::string_view("standard input") : std::string_view(path);
        renderer->beginFile(out, shown, several);
        bool painted = false;
        bool read = showStream(stream, *fileName, editorId, *plugin, *renderer, out, options, pages,
                               painted);
        renderer->endFile(out);
        if (fd != STDIN_FILENO) ::close(fd);
        if (!read) {
            out.flush();
            reportError("cannot read " +
                        std::string(path == "-" ? "standard input" : "'" + path + "'") + ": " +
                        std::strerror(stream.errorNumber()));
            status = kExitFileError;
        }
        if (!painted && !colorSetChecked) {
            colorSetChecked = true;
            if (auto problem = colorSetProblem(colorSet)) {
                out.flush();
                reportWarning("the colour set '" + colorSet + "' did not load (" + *problem +
                              "); files are shown uncoloured");
            }
        }
    }
    renderer->endOutput(out);
    if (!out.flush()) {
        reportError(std::string("cannot write the output: ") + std::strerror(out.errorNumber()));
        return kExitFileError;
    }
    if (auto report = audit.report(true)) reportWarning(*report);
    return status;
}

}  // namespace kestrel
