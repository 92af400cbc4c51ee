// kestrel view: a full-screen viewer that behaves as the plug-in's host editor: every move of
// the cursor or the window sends a refresh event, and the screen shows what the plug-in painted,
// with the bracket pair at the cursor. The keys are those of less. The file is mapped, and its
// lines are found only as far as the window, a jump or a search needs (see mapped_text.h).
#include <curses.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kestrel/colorset_audit.h"
#include "kestrel/colorset_check.h"
#include "kestrel/command_line.h"
#include "kestrel/commands.h"
#include "kestrel/editor_window.h"
#include "kestrel/glyphs.h"
#include "kestrel/line_numbering.h"
#include "kestrel/line_stream.h"
#include "kestrel/mapped_text.h"
#include "kestrel/plugin_module.h"
#include "kestrel/renderer.h"
#include "kestrel/viewer_screen.h"

namespace kestrel {
namespace {

const char* const kViewHelp =
    "usage: kestrel view [OPTIONS] FILE\n"
    "\n"
    "Pages through FILE in a full-screen viewer, coloured by the plug-in. The keys are those\n"
    "of less (press h in the viewer for the list).\n"
    "\n"
    "  -N, --number    show line numbers (the keys - N toggle them)\n"
    "  --plugin PATH   the plug-in module (default: $KESTREL_PLUGIN, else the one beside\n"
    "                  kestrel: ../lib/prismel/prismel.so or ../lib/prismel.so)\n"
    "  --tab N         tab width (default 8)\n"
    "  --name NAME     the file name told to the plug-in (it picks the file type by it)\n"
    "  -h, --help      this text\n";

const char* const kKeysHelp =
    "kestrel view keys (a number typed first is a count: 42g goes to line 42)\n"
    "\n"
    "  Space f Ctrl-F PgDn   forward a page          b Ctrl-B PgUp    back a page\n"
    "  d Ctrl-D              forward half a page     u Ctrl-U         back half a page\n"
    "  j Ctrl-E Enter        forward a line          k Ctrl-Y         back a line\n"
    "  arrows Home End       move the cursor         Ctrl-Home Ctrl-End  file start, end\n"
    "  g                     first line (N g: line N)  G   last line (N G: line N)\n"
    "  :                     go to a line (asks for its number)\n"
    "  / ?                   search forward, backward   n N  next match, the other way\n"
    "  - N                   line numbers on or off\n"
    "  R                     reload the file         F    follow a growing file (any key stops)\n"
    "  h                     this help               q    quit\n"
    "\n"
    "press a key to go back";

struct ViewOptions {
    std::string pluginPath;
    int tab = 8;
    std::string name;
    bool nameGiven = false;
    bool numbers = false;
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
        } else if (option.name == "N" || option.name == "number") {
            options.numbers = true;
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
    char scratch[kGlyphScratch];
    long shown = 0;
    for (size_t i = 0; i < text.size() && static_cast<long>(i) < column;) {
        Glyph glyph = glyphAt(text, i, shown, tab, scratch);
        shown += glyph.width;
        i += static_cast<size_t>(glyph.bytes);
    }
    return shown + std::max(0L, column - static_cast<long>(text.size()));
}

// The byte column of the character after (step 1) or before (step -1) the one at column;
// combining characters go with the character before them.
long stepColumn(std::string_view text, long column, int step) {
    auto glyphEnd = [&](size_t i) {
        char scratch[kGlyphScratch];
        return i + static_cast<size_t>(glyphAt(text, i, 0, 8, scratch).bytes);
    };
    auto zeroWidth = [&](size_t i) {
        char scratch[kGlyphScratch];
        return glyphAt(text, i, 0, 8, scratch).width == 0;
    };
    if (step > 0) {
        if (column >= static_cast<long>(text.size())) return column;
        size_t i = glyphEnd(static_cast<size_t>(column));
        while (i < text.size() && zeroWidth(i)) i = glyphEnd(i);
        return static_cast<long>(i);
    }
    // Walk from the start: UTF-8 cannot be read backwards safely when it is not valid.
    long previous = 0;
    for (size_t i = 0; i < text.size() && static_cast<long>(i) < column;) {
        if (!zeroWidth(i)) previous = static_cast<long>(i);
        i = glyphEnd(i);
    }
    return column > static_cast<long>(text.size()) ? static_cast<long>(text.size()) : previous;
}

// The last occurrence of pattern that starts before `before`.
size_t findBackward(std::string_view text, std::string_view pattern, size_t before) {
    before = std::min(before, text.size());
    while (before > 0) {
        const void* found = ::memrchr(text.data(), pattern.front(), before);
        if (found == nullptr) return std::string_view::npos;
        size_t at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        if (text.compare(at, pattern.size(), pattern) == 0) return at;
        before = at;
    }
    return std::string_view::npos;
}

// Lines in this many bytes are counted in a few milliseconds.
constexpr size_t kCountAhead = 32u << 20;
// How often follow mode looks at the file, and how long one wait for streamed input lasts
// before the keyboard is looked at again.
constexpr int kFollowPollMs = 200;
constexpr int kStreamWaitMs = 50;

class Viewer {
public:
    Viewer(const ViewOptions& options, MappedText& text, PluginModule& plugin)
        : options_(options),
          text_(text),
          numbering_(text),
          plugin_(plugin),
          numbers_(options.numbers) {
        // A file that is counted in a few milliseconds shows its line count from the start.
        if (text_.bytes().size() <= kCountAhead) text_.lineCount();
        openEditor();
    }

    void run() {
        for (;;) {
            followFileChanges();
            repaint();
            // A page lost while painting: the file shrank, show it as it now is.
            if (text_.faulted() && followFileChanges()) continue;
            const int key = waitForKey();
            if (following_) {
                if (key == ERR) {
                    if (text_.streaming()) {
                        text_.pump(0);
                    } else if (text_.reload()) {
                        numbering_.useFileNumbers();
                        reopen();
                    }
                    goToEnd();
                    continue;
                }
                following_ = false;
                message_.clear();
                continue;
            }
            if (key == ERR) continue;
            if (key == 'q' || key == 'Q' || key == 3) break;
            handle(key);
        }
        window_->close(plugin_);
    }

    void showAudit(ColorSetAudit& audit) { audit_ = &audit; }

private:
    std::string fileName() const {
        return options_.nameGiven     ? options_.name
               : options_.file == "-" ? std::string("-")
                                      : options_.file;
    }
    // A new editor for the plug-in: after a reload its cached blocks describe the old text.
    void openEditor() {
        window_ = std::make_unique<EditorWindow>(++editorId_, fileName(), numbering_);
    }
    void reopen() {
        window_->close(plugin_);
        openEditor();
    }

    // A file that changed on disk (or lost a page) is shown as it now is. True when it did.
    bool followFileChanges() {
        if (!text_.reload()) return false;
        numbering_.useFileNumbers();
        reopen();
        moveTo(cursorLine_, cursorColumn_);
        if (message_.empty()) message_ = "the file changed; shown as it now is";
        return true;
    }

    // The next key. Input still coming is read while the window (and a page below it) is not
    // full, between looks at the keyboard; ERR when no key came.
    int waitForKey() {
        if (following_) {
            screen_.keyTimeout(kFollowPollMs);
            return screen_.readKey();
        }
        if (text_.streaming() && !hasLine(top_ + 2L * screen_.rows())) {
            screen_.keyTimeout(0);
            const int key = screen_.readKey();
            if (key == ERR) text_.pump(kStreamWaitMs);
            return key;
        }
        screen_.keyTimeout(-1);
        return screen_.readKey();
    }

    // Reads input that is still coming to its end; a key stops it. True when the end came.
    bool readToEnd() {
        for (long round = 0; text_.streaming(); ++round) {
            if (screen_.keyPending()) {
                message_ = "stopped reading at byte " + std::to_string(text_.bytes().size());
                return false;
            }
            text_.pump(kStreamWaitMs);
            if (round % 16 == 0) {
                screen_.drawStatus(" reading... " + std::to_string(text_.bytes().size() >> 20) +
                                       " MiB (any key stops)",
                                   "");
                screen_.show();
            }
        }
        return true;
    }

    bool hasLine(long line) { return numbering_.start(line).has_value(); }
    long lastLine() { return numbering_.lastLine(); }
    std::string_view lineText(long line) {
        return numbering_.line(line).value_or(std::string_view());
    }

    // Puts the cursor at a byte offset of the file. Where the index has not counted the lines up
    // to it (and counting them would take long), the plug-in gets a new editor numbered around it.
    void goToOffset(size_t offset) {
        const size_t lineStart = text_.lineStartOf(offset);
        const bool counted = text_.knownLineOf(lineStart).has_value() ||
                             lineStart < text_.indexedBytes() + kCountAhead;
        if (counted && numbering_.anchored()) {
            numbering_.useFileNumbers();
            reopen();
        } else if (!counted) {
            const long near = numbering_.anchored() ? numbering_.numberOf(lineStart) : -1;
            // An anchor stays while the target is within a window's reach of the lines it knows.
            if (!numbering_.anchored() || std::labs(near - cursorLine_) > 100000) {
                numbering_.anchorAt(lineStart);
                reopen();
            }
        }
        const long line = numbering_.numberOf(lineStart);
        cursorLine_ = line;
        cursorColumn_ = static_cast<long>(offset - lineStart);
    }
    // The file's own numbers, for a line asked for by its number.
    void useFileNumbers() {
        if (!numbering_.anchored()) return;
        numbering_.useFileNumbers();
        reopen();
    }
    long lineLength(long line) { return static_cast<long>(lineText(line).size()); }

    void moveTo(long line, long column) {
        line = std::max(0L, line);
        if (!hasLine(line)) line = lastLine();
        cursorLine_ = line;
        cursorColumn_ = std::clamp(column, 0L, lineLength(cursorLine_));
    }
    // Moves the window by lines (and the cursor with it), as less's scrolling keys do.
    void scrollBy(long lines) {
        top_ = std::max(0L, top_ + lines);
        if (!hasLine(top_)) top_ = std::max(0L, lastLine() - screen_.rows() + 1);
        moveTo(std::clamp(cursorLine_ + lines, top_, top_ + screen_.rows() - 1), cursorColumn_);
    }
    // A line reached by a count or the prompt is shown at the top of the window.
    void showAtTop(long line) {
        useFileNumbers();
        moveTo(line, 0);
        top_ = cursorLine_;
        pinTop_ = true;
    }
    void goToEnd() {
        const std::string_view bytes = text_.bytes();
        goToOffset(bytes.empty() ? 0 : bytes.size() - 1);
        cursorColumn_ = 0;
        top_ = std::max(0L, cursorLine_ - screen_.rows() + 1);
    }

    void handle(int key) {
        const long page = screen_.rows();
        if (key >= '0' && key <= '9') {
            count_ = std::min(count_ * 10 + (key - '0'), 1L << 40);
            counting_ = true;
            return;
        }
        const long count = counting_ ? count_ : 0;
        const long times = counting_ ? std::max(1L, count_) : 1;
        count_ = 0;
        counting_ = false;
        if (dashPending_) {
            dashPending_ = false;
            if (key == 'N') {
                numbers_ = !numbers_;
                return;
            }
        }
        message_.clear();
        switch (key) {
            case KEY_UP: moveTo(cursorLine_ - times, cursorColumn_); break;
            case KEY_DOWN: moveTo(cursorLine_ + times, cursorColumn_); break;
            case KEY_LEFT:
                for (long i = 0; i < times; ++i)
                    cursorColumn_ = stepColumn(lineText(cursorLine_), cursorColumn_, -1);
                break;
            case KEY_RIGHT:
                for (long i = 0; i < times; ++i)
                    cursorColumn_ = stepColumn(lineText(cursorLine_), cursorColumn_, 1);
                break;
            case ' ':
            case 'f':
            case 6:
            case KEY_NPAGE: scrollBy(page * times); break;
            case 'b':
            case 2:
            case KEY_PPAGE: scrollBy(-page * times); break;
            case 'd':
            case 4: scrollBy(std::max(1L, page / 2) * times); break;
            case 'u':
            case 21: scrollBy(-std::max(1L, page / 2) * times); break;
            case 'j':
            case 5:
            case '\n':
            case '\r':
            case KEY_ENTER: scrollBy(times); break;
            case 'k':
            case 25: scrollBy(-times); break;
            case KEY_HOME: cursorColumn_ = 0; break;
            case KEY_END: cursorColumn_ = lineLength(cursorLine_); break;
            case kKeyCtrlHome: showAtTop(0); break;
            case kKeyCtrlEnd:
                readToEnd();
                goToEnd();
                cursorColumn_ = lineLength(cursorLine_);
                break;
            case 'g':
            case '<': showAtTop(count > 0 ? count - 1 : 0); break;
            case 'G':
            case '>':
                if (count > 0) {
                    showAtTop(count - 1);
                } else if (readToEnd()) {
                    goToEnd();
                }
                break;
            case ':': goToLine(); break;
            case '/': askSearch("/", true); break;
            case '?': askSearch("?", false); break;
            case 'n': search(forward_, times); break;
            case 'N': search(!forward_, times); break;
            case '-': dashPending_ = true; break;
            case 'h':
            case 'H': screen_.showText(kKeysHelp); break;
            case 'R':
                if (text_.streaming()) {
                    text_.pump(0);
                    message_ = "reading as it comes";
                } else if (text_.reload()) {
                    numbering_.useFileNumbers();
                    reopen();
                    message_ = "reloaded";
                } else {
                    message_ = "unchanged";
                }
                moveTo(cursorLine_, cursorColumn_);
                break;
            case 'F':
                following_ = true;
                message_ = "following";
                if (text_.reload()) {
                    numbering_.useFileNumbers();
                    reopen();
                }
                goToEnd();
                break;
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
        showAtTop(*line - 1);
    }

    void askSearch(const char* question, bool forward) {
        auto answer = screen_.prompt(question);
        if (!answer) return;
        if (!answer->empty()) pattern_ = *answer;
        forward_ = forward;
        search(forward, 1);
    }

    // Finds the pattern after (or before) the cursor, wrapping round once.
    void search(bool forward, long times) {
        if (pattern_.empty()) {
            message_ = "no search pattern (type / or ? first)";
            return;
        }
        const std::string_view bytes = text_.bytes();
        for (long i = 0; i < times; ++i) {
            const size_t here =
                numbering_.start(cursorLine_).value_or(0) + static_cast<size_t>(cursorColumn_);
            size_t found = forward ? text_.find(pattern_, std::min(here + 1, bytes.size()))
                                   : findBackward(bytes, pattern_, here);
            if (found == std::string_view::npos && forward && text_.streaming()) {
                if (!readToEnd()) return;
                return search(forward, times - i);
            }
            if (found == std::string_view::npos) {
                found =
                    forward ? text_.find(pattern_, 0) : findBackward(bytes, pattern_, bytes.size());
                if (found == std::string_view::npos) {
                    message_ = "not found: " + pattern_;
                    return;
                }
                message_ = forward ? "search wrapped to the top" : "search wrapped to the bottom";
            }
            goToOffset(found);
        }
    }

    std::string gutterFor(long line) const { return numbers_ ? gutter(line + 1) : std::string(); }

    // Keeps the cursor inside the window, then has the plug-in paint it and draws the screen.
    void repaint() {
        const long rows = screen_.rows();
        const long gutterWidth = numbers_ ? static_cast<long>(gutter(cursorLine_ + 1).size()) : 0;
        const long columns = std::max(1L, screen_.columns() - gutterWidth);
        if (cursorLine_ < top_) top_ = cursorLine_;
        if (cursorLine_ >= top_ + rows) top_ = cursorLine_ - rows + 1;
        // Past the end the window shows the last page (unless a line was asked for at the top).
        if (!pinTop_ && top_ > 0 && !hasLine(top_ + rows - 1))
            top_ = std::max(0L, lastLine() - rows + 1);
        pinTop_ = false;
        const std::string_view cursorText = lineText(cursorLine_);
        const long cursorShown = shownColumn(cursorText, cursorColumn_, options_.tab);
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
        window_->setView(view);
        if (window_->refresh(plugin_) != 0) painted_ = true;
        if (!painted_ && !colorSetChecked_) {
            colorSetChecked_ = true;
            std::string path = colorSetPathFor(plugin_.modulePath());
            if (auto problem = colorSetProblem(path)) {
                message_ =
                    "colour set '" + path + "' did not load (" + *problem + "); shown uncoloured";
            }
        }
        if (audit_ != nullptr && message_.empty()) {
            if (auto report = audit_->report(false)) message_ = *report;
        }

        for (long row = 0; row < rows; ++row) {
            const long line = top_ + row;
            if (auto text = numbering_.line(line)) {
                screen_.drawLine(static_cast<int>(row), gutterFor(line), *text,
                                 window_->colors().cells(line), left_, options_.tab, pattern_,
                                 text_.isCut(numbering_.start(line).value_or(0)));
            } else {
                screen_.drawEmptyRow(static_cast<int>(row));
            }
        }
        // Line numbers the index has not counted yet are not shown; the place in bytes is.
        const auto fileLine = numbering_.fileNumber(cursorLine_);
        const auto lines = text_.knownLineCount();
        std::string where =
            fileLine ? "line " + std::to_string(*fileLine + 1) : std::string("line ?");
        if (lines) where += "/" + std::to_string(*lines);
        if (!fileLine) {
            const size_t size = std::max<size_t>(1, text_.bytes().size());
            where += " (" + std::to_string(numbering_.start(cursorLine_).value_or(0) * 100 / size) +
                     "%)";
        }
        where += ", col " + std::to_string(cursorShown + 1) + " ";
        if (lines && *lines == 0) where = "empty ";
        std::string name =
            " " + (options_.file == "-" ? std::string("standard input") : options_.file);
        if (text_.isCut(numbering_.start(cursorLine_).value_or(0)) && message_.empty())
            message_ =
                "line cut: only its first " + std::to_string(kLineHeadBytes) + " bytes are held";
        if (!text_.streamError().empty() && message_.empty())
            message_ = "read error: " + text_.streamError();
        if (!message_.empty()) name += "  " + message_;
        screen_.drawStatus(name, where);
        screen_.placeCursor(static_cast<int>(cursorLine_ - top_),
                            gutterWidth + cursorShown - left_);
        screen_.show();
    }

    const ViewOptions& options_;
    MappedText& text_;
    LineNumbering numbering_;
    PluginModule& plugin_;
    std::unique_ptr<EditorWindow> window_;
    int editorId_ = 0;
    ViewerScreen screen_;
    ColorSetAudit* audit_ = nullptr;
    long top_ = 0;
    long left_ = 0;
    long cursorLine_ = 0;
    long cursorColumn_ = 0;
    long count_ = 0;
    bool counting_ = false;
    bool pinTop_ = false;
    bool dashPending_ = false;
    bool numbers_;
    bool following_ = false;
    bool forward_ = true;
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
    auto text = MappedText::open(options.file, error);
    if (!text) {
        reportError(error);
        return kExitFileError;
    }
    // The keys come from the terminal even when the text comes from standard input (which the
    // text reads through a descriptor of its own).
    if (options.file == "-" && std::freopen("/dev/tty", "r", stdin) == nullptr) {
        reportError("view: cannot open the terminal for keys: " +
                    std::string(std::strerror(errno)));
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
    ColorSetAudit audit(colorSetPathFor(plugin->modulePath()));
    Viewer viewer(options, *text, *plugin);
    viewer.showAudit(audit);
    viewer.run();
    return kExitOk;
}

}  // namespace kestrel
