// kestrel cat: shows files as an editor would show them while paging through them from top to
// bottom. For each file it opens an editor, moves the window down one page at a time with one
// refresh event per page, writes the page's lines with the colours the plug-in painted, and
// closes the editor again.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrel/colorset_check.h"
#include "kestrel/command_line.h"
#include "kestrel/commands.h"
#include "kestrel/editor_window.h"
#include "kestrel/glyphs.h"
#include "kestrel/plugin_module.h"
#include "kestrel/renderer.h"
#include "kestrel/text_document.h"

namespace kestrel {
namespace {

const char* const kCatHelp =
    "usage: kestrel cat [OPTIONS] FILE...\n"
    "\n"
    "Writes each FILE (\"-\" for standard input) to standard output, coloured by the plug-in\n"
    "as an editor paging through it from top to bottom would show it.\n"
    "\n"
    "  --format=FORMAT   ansi (default on a terminal), html, plain (default otherwise), or\n"
    "                    attrs: per line, the attribute byte of every byte column as two\n"
    "                    hex digits (foreground low nibble, background high nibble)\n"
    "  --html-fragment   HTML: only the <pre>, without the page around it\n"
    "  --vga             ANSI: paint every colour exactly (also black backgrounds and light\n"
    "                    grey text, which otherwise take the terminal's own colours)\n"
    "  --plugin PATH     the plug-in module (default: ../lib/prismel.so beside kestrel)\n"
    "  --tab N           tab width when showing (default 8)\n"
    "  --width N         window width in columns (default: the terminal's, else 80)\n"
    "  --height N        lines per page, one refresh each (default 100)\n"
    "  --cursor LINE:COL put the cursor there (counted from 1) so that the bracket pair at\n"
    "                    it is painted; without it no bracket is painted\n"
    "  --name NAME       the file name told to the plug-in (it picks the file type by it;\n"
    "                    useful with \"-\")\n"
    "  -h, --help        this text\n";

// The longest line the plug-in can take columns of; wider windows gain nothing.
constexpr long kMaxColumns = 32767;

struct CatOptions {
    OutputFormat format = OutputFormat::Plain;
    RenderOptions render;
    std::string pluginPath;
    long height = 100;
    long cursorLine = -1;
    long cursorColumn = 0;
    std::string name;
    bool nameGiven = false;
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

// Reads the command line into options; returns an exit code when the command is done already.
std::optional<int> readOptions(const std::vector<std::string>& args, CatOptions& options) {
    std::string error;
    auto parsed = parseCommandLine(args, {"format", "plugin", "tab", "width", "height", "cursor", "name"},
                                   error);
    if (!parsed) {
        reportError("cat: " + error);
        return kExitUsage;
    }
    bool formatGiven = false;
    bool widthGiven = false;
    auto bad = [](const Option& option) {
        reportError("cat: bad value '" + option.value + "' for --" + option.name +
                    " (try 'kestrel cat --help')");
        return kExitUsage;
    };
    options.pluginPath = defaultPluginPath();
    for (const Option& option : parsed->options) {
        const std::string& name = option.name;
        if (name == "h" || name == "help") {
            std::fputs(kCatHelp, stdout);
            return kExitOk;
        } else if (name == "format") {
            auto format = parseOutputFormat(option.value);
            if (!format) return bad(option);
            options.format = *format;
            formatGiven = true;
        } else if (name == "html-fragment" && !option.hasValue) {
            options.render.fragment = true;
        } else if (name == "vga" && !option.hasValue) {
            options.render.vga = true;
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
            widthGiven = true;
        } else if (name == "height") {
            auto height = parseInteger(option.value, 1, 100000);
            if (!height) return bad(option);
            options.height = *height;
        } else if (name == "cursor") {
            if (!parseCursor(option.value, options.cursorLine, options.cursorColumn)) return bad(option);
        } else if (name == "name") {
            options.name = option.value;
            options.nameGiven = true;
        } else {
            reportError("cat: unknown option '" + std::string(name.size() == 1 ? "-" : "--") + name +
                        "' (try 'kestrel cat --help')");
            return kExitUsage;
        }
    }
    if (parsed->operands.empty()) {
        reportError("cat: no file given (try 'kestrel cat --help')");
        return kExitUsage;
    }
    options.files = parsed->operands;
    const bool terminal = ::isatty(STDOUT_FILENO);
    if (!formatGiven) {
        options.format = options.render.fragment ? OutputFormat::Html
                         : terminal              ? OutputFormat::Ansi
                                                 : OutputFormat::Plain;
    }
    if (!widthGiven) options.render.width = terminalWidth(STDOUT_FILENO);
    return std::nullopt;
}

// Pages through one document; true when any refresh was answered with a repaint.
bool showDocument(EditorWindow& window, PluginModule& plugin, Renderer& renderer, OutputSink& out,
                  const CatOptions& options) {
    const TextDocument& document = window.document();
    const size_t lines = document.lineCount();
    const size_t height = static_cast<size_t>(options.height);
    bool painted = false;
    for (size_t top = 0;; top += height) {
        EditorWindow::View view;
        view.topLine = static_cast<long>(top);
        view.height = options.height;
        // The whole page fits the window, so the type's default colour covers every line.
        long longest = static_cast<long>(std::min<size_t>(document.longestLine(top, height), kMaxColumns));
        view.width = std::max(options.render.width, longest);
        view.shownWidth = options.render.width;
        view.cursorLine = options.cursorLine;
        view.cursorColumn = options.cursorColumn;
        window.setView(view);
        if (window.refresh(plugin) != 0) painted = true;
        for (size_t line = top; line < lines && line < top + height; ++line) {
            renderer.line(out, document.line(line), window.colors().cells(line));
            window.releaseLine(line);
        }
        if (top + height >= lines) break;
    }
    window.close(plugin);
    return painted;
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
    auto renderer = makeRenderer(options.format, options.render);
    OutputSink out(STDOUT_FILENO);
    int status = kExitOk;
    bool colorSetChecked = false;
    const bool several = options.files.size() > 1;
    renderer->beginOutput(out);
    int editorId = 1;
    for (const std::string& path : options.files) {
        auto document = TextDocument::load(path, error);
        if (!document) {
            out.flush();
            reportError(error);
            status = kExitFileError;
            continue;
        }
        std::string fileName = options.nameGiven ? options.name : path == "-" ? std::string() : path;
        EditorWindow window(editorId++, fileName, *document);
        renderer->beginFile(out, path == "-" ? std::string_view("standard input") : std::string_view(path),
                            several);
        bool painted = showDocument(window, *plugin, *renderer, out, options);
        renderer->endFile(out);
        if (!painted && !colorSetChecked) {
            colorSetChecked = true;
            std::string colorSet = colorSetPathFor(plugin->modulePath());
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
    return status;
}

}  // namespace kestrel
