// kestrel view: a full-screen viewer that behaves as the plug-in's host editor: every move of
// the cursor or the window sends a refresh event, and the screen shows what the plug-in painted,
// with the bracket pair at the cursor.
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "kestrel/colorset_check.h"
#include "kestrel/command_line.h"
#include "kestrel/commands.h"
#include "kestrel/editor_window.h"
#include "kestrel/glyphs.h"
#include "kestrel/plugin_module.h"
#include "kestrel/text_document.h"
#include "kestrel/viewer_screen.h"

namespace kestrel {
namespace {

const char* const kViewHelp =
    "usage: kestrel view [OPTIONS] FILE\n"
    "\n"
    "Pages through FILE in a full-screen viewer, coloured by the plug-in.\n"
    "\n"
    "keys: arrows move the cursor, PgUp/PgDn a page, Home/End to the line's start and end,\n"
    "Ctrl-Home/Ctrl-End to the file's start and end, g go to a line, / search forward,\n"
    "n next match, q quit\n"
    "\n"
    "  --plugin PATH   the plug-in module (default: ../lib/prismel.so beside kestrel)\n"
    "  --tab N         tab width (default 8)\n"
    "  --name NAME     the file name told to the plug-in (it picks the file type by it)\n"
    "  -h, --help      this text\n";

struct ViewOptions {
    std::string pluginPath;
    int tab = 8;
    std::string name;
    bool nameGiven = false;
    std::string file;
};

std::optional<int> readOptions(const std::vector<std::string>& args, ViewOptions& options) {
    std::string error;
    auto parsed = parseCommandLine(args, {"plugin", "tab", "name"}, error);
    if (!parsed) {
        reportError("view: " + error);
        return kExitUsage;
    }
    options.pluginPath = defaultPluginPath();
    for (const Option& option : parsed->options) {
        if (option.name == "h" || option.name == "help") {
            std::fputs(kViewHelp, stdout);
            return kExitOk;
        } else if (option.name == "plugin") {
            options.pluginPath = option.value;
        } else if (option.name == "tab") {
            auto tab = parseInteger(option.value, 1, kMaxTab);
            if (!tab) {
                reportError("view: bad value '" + option.value + "' for --tab");
                return kExitUsage;
            }
            options.tab = static_cast<int>(*tab);
        } else if (option.name == "name") {
            options.name = option.value;
            options.nameGiven = true;
        } else {
            reportError("view: unknown option '" + option.name + "' (try 'kestrel view --help')");
            return kExitUsage;
        }
    }
    if (parsed->operands.size() != 1) {
        reportError("view: give exactly one file (try 'kestrel view --help')");
        return kExitUsage;
    }
    options.file = parsed->operands.front();
    return std::nullopt;
}

// Screen column at which byte column `column` of a line starts.
long shownColumn(std::string_view text, long column, int tab) {
    char scratch[5];
    long shown = 0;
    for (size_t i = 0; i < text.size() && static_cast<long>(i) < column;) {
        Glyph glyph = glyphAt(text, i, shown, tab, scratch);
        shown += glyph.width;
        i += static_cast<size_t>(glyph.bytes);
    }
    return shown + std::max(0L, column - static_cast<long>(text.size()));
}

class Viewer {
public:
    Viewer(const ViewOptions& options, const TextDocument& document, PluginModule& plugin)
        : options_(options),
          document_(document),
          plugin_(plugin),
          window_(1, options.nameGiven ? options.name : options.file == "-" ? std::string() : options.file,
                  document) {}

    void run() {
        for (;;) {
            repaint();
            int key = screen_.readKey();
            if (key == 'q' || key == 'Q' || key == 3) break;
            handle(key);
        }
        window_.close(plugin_);
    }

private:
    long lastLine() const { return std::max(0L, static_cast<long>(document_.lineCount()) - 1); }
    long lineLength(long line) const {
        return line < static_cast<long>(document_.lineCount())
                   ? static_cast<long>(document_.line(static_cast<size_t>(line)).size())
                   : 0;
    }

    void moveTo(long line, long column) {
        cursorLine_ = std::clamp(line, 0L, lastLine());
        cursorColumn_ = std::clamp(column, 0L, lineLength(cursorLine_));
    }

    void handle(int key) {
        const long page = screen_.rows();
        message_.clear();
        switch (key) {
            case KEY_UP: moveTo(cursorLine_ - 1, cursorColumn_); break;
            case KEY_DOWN: moveTo(cursorLine_ + 1, cursorColumn_); break;
            case KEY_LEFT: moveTo(cursorLine_, cursorColumn_ - 1); break;
            case KEY_RIGHT: moveTo(cursorLine_, cursorColumn_ + 1); break;
            case KEY_NPAGE:
                top_ += page;
                moveTo(cursorLine_ + page, cursorColumn_);
                break;
            case KEY_PPAGE:
                top_ -= page;
                moveTo(cursorLine_ - page, cursorColumn_);
                break;
            case KEY_HOME: moveTo(cursorLine_, 0); break;
            case KEY_END: moveTo(cursorLine_, lineLength(cursorLine_)); break;
            case kKeyCtrlHome: moveTo(0, 0); break;
            case kKeyCtrlEnd: moveTo(lastLine(), lineLength(lastLine())); break;
            case 'g': goToLine(); break;
            case '/': askSearch(); break;
            case 'n': searchNext(); break;
            default: break;  // KEY_RESIZE and others: the repaint follows the new size
        }
    }

    void goToLine() {
        auto answer = screen_.prompt("Go to line: ");
        if (!answer || answer->empty()) return;
        auto line = parseInteger(*answer, 1, 1L << 40);
        if (!line) {
            message_ = "not a line number: " + *answer;
            return;
        }
        moveTo(*line - 1, 0);
    }

    void askSearch() {
        auto answer = screen_.prompt("/");
        if (!answer) return;
        if (!answer->empty()) pattern_ = *answer;
        searchNext();
    }

    // Finds the pattern after the cursor, wrapping round to the top once.
    void searchNext() {
        if (pattern_.empty()) {
            message_ = "no search pattern (type / first)";
            return;
        }
        const long lines = static_cast<long>(document_.lineCount());
        for (long step = 0; step <= lines; ++step) {
            long line = (cursorLine_ + step) % std::max(1L, lines);
            if (line >= lines) break;
            std::string_view text = document_.line(static_cast<size_t>(line));
            size_t from = step == 0 ? static_cast<size_t>(cursorColumn_ + 1) : 0;
            if (from > text.size()) continue;
            size_t found = text.find(pattern_, from);
            if (found == std::string_view::npos) continue;
            if (step > 0 && line <= cursorLine_) message_ = "search wrapped to the top";
            moveTo(line, static_cast<long>(found));
            return;
        }
        message_ = "not found: " + pattern_;
    }

    // Keeps the cursor inside the window, then has the plug-in paint it and draws the screen.
    void repaint() {
        const long rows = screen_.rows();
        const long columns = screen_.columns();
        top_ = std::clamp(top_, 0L, std::max(0L, static_cast<long>(document_.lineCount()) - rows));
        if (cursorLine_ < top_) top_ = cursorLine_;
        if (cursorLine_ >= top_ + rows) top_ = cursorLine_ - rows + 1;
        std::string_view cursorText =
            cursorLine_ < static_cast<long>(document_.lineCount())
                ? document_.line(static_cast<size_t>(cursorLine_))
                : std::string_view();
        long cursorShown = shownColumn(cursorText, cursorColumn_, options_.tab);
        if (cursorShown < left_) left_ = cursorShown;
        if (cursorShown >= left_ + columns) left_ = cursorShown - columns + 1;

        EditorWindow::View view;
        view.topLine = top_;
        view.leftColumn = left_;
        view.width = columns;
        view.height = rows;
        view.shownWidth = columns;
        view.cursorLine = cursorLine_;
        view.cursorColumn = cursorColumn_;
        window_.setView(view);
        if (window_.refresh(plugin_) != 0) painted_ = true;
        if (!painted_ && !colorSetChecked_) {
            colorSetChecked_ = true;
            std::string path = colorSetPathFor(plugin_.modulePath());
            if (auto problem = colorSetProblem(path)) {
                message_ = "colour set '" + path + "' did not load (" + *problem + "); shown uncoloured";
            }
        }

        for (long row = 0; row < rows; ++row) {
            long line = top_ + row;
            if (line < static_cast<long>(document_.lineCount())) {
                screen_.drawLine(static_cast<int>(row), document_.line(static_cast<size_t>(line)),
                                 window_.colors().cells(static_cast<size_t>(line)), left_, options_.tab);
            } else {
                screen_.drawEmptyRow(static_cast<int>(row));
            }
        }
        std::string where = "line " + std::to_string(cursorLine_ + 1) + "/" +
                            std::to_string(document_.lineCount()) + ", col " +
                            std::to_string(cursorColumn_ + 1) + " ";
        std::string name = " " + (options_.file == "-" ? std::string("standard input") : options_.file);
        if (!message_.empty()) name += "  " + message_;
        screen_.drawStatus(name, where);
        screen_.placeCursor(static_cast<int>(cursorLine_ - top_), cursorShown - left_);
        screen_.show();
    }

    const ViewOptions& options_;
    const TextDocument& document_;
    PluginModule& plugin_;
    EditorWindow window_;
    ViewerScreen screen_;
    long top_ = 0;
    long left_ = 0;
    long cursorLine_ = 0;
    long cursorColumn_ = 0;
    std::string pattern_;
    std::string message_;
    bool painted_ = false;
    bool colorSetChecked_ = false;
};

}  // namespace

int runView(const std::vector<std::string>& args) {
    ViewOptions options;
    if (auto done = readOptions(args, options)) return *done;
    std::string error;
    auto document = TextDocument::load(options.file, error);
    if (!document) {
        reportError(error);
        return kExitFileError;
    }
    // The keys come from the terminal even when the text came from standard input.
    if (options.file == "-" && std::freopen("/dev/tty", "r", stdin) == nullptr) {
        reportError("view: cannot open the terminal for keys: " + std::string(std::strerror(errno)));
        return kExitUsage;
    }
    if (!::isatty(STDOUT_FILENO) || !::isatty(STDIN_FILENO)) {
        reportError("view: needs a terminal (use 'kestrel cat' for output to a file or pipe)");
        return kExitUsage;
    }
    auto plugin = PluginModule::load(options.pluginPath, &EditorWindow::control, error);
    if (!plugin) {
        reportError(error);
        return kExitPluginError;
    }
    Viewer viewer(options, *document, *plugin);
    viewer.run();
    return kExitOk;
}

}  // namespace kestrel
