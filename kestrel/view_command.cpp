// kestrel view: a full-screen viewer that behaves as the plug-in's host editor: every move of
// the cursor or the window sends a refresh event, and the screen shows what the plug-in painted,
// with the bracket pair at the cursor. The keys and options are those of less, so that it can
// be the pager of git and man. Files are mapped and their lines found only as far as the
// window, a jump or a search needs (see mapped_text.h); other input is read as it comes.
#include <curses.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kestrel/colorset_audit.h"
#include "kestrel/colorset_check.h"
#include "kestrel/colorset_types.h"
#include "kestrel/commands.h"
#include "kestrel/decompress.h"
#include "kestrel/diff_layout.h"
#include "kestrel/diff_painter.h"
#include "kestrel/editor_window.h"
#include "kestrel/filtered_lines.h"
#include "kestrel/glyphs.h"
#include "kestrel/less_options.h"
#include "kestrel/line_numbering.h"
#include "kestrel/line_stream.h"
#include "kestrel/mapped_text.h"
#include "kestrel/plugin_module.h"
#include "kestrel/renderer.h"
#include "kestrel/styled_line.h"
#include "kestrel/terminal_background.h"
#include "kestrel/text_search.h"
#include "kestrel/themes.h"
#include "kestrel/viewer_screen.h"
#include "tools/options/option_table.h"
#include "tools/options/quoted_name.h"

namespace kestrel {
namespace {

const char* const kKeysHelp =
    "kestrel view keys (a number typed first is a count: 42g goes to line 42)\n"
    "\n"
    "  Space f Ctrl-F PgDn  forward a page       b Ctrl-B PgUp  back a page\n"
    "  d Ctrl-D             half a page forward  u Ctrl-U       half a page back\n"
    "  j Ctrl-E Enter       a line forward       k Ctrl-Y       a line back\n"
    "  g < Ctrl-Home        first line (Ng: N)   G > Ctrl-End   last line (NG: N)\n"
    "  Np N%                N percent in         =              lines, bytes, place\n"
    "  arrows               move the cursor (-S: Left Right half a window sideways)\n"
    "  Home End             line start, the longest line's end\n"
    "  / ?  n N             search forward, back (regular expressions); next, back\n"
    "  &                    only the lines that match (& alone: all again)\n"
    "  m x  ' x  ''         mark the place as x, go to mark x, to the place before\n"
    "  :N :n :p :x :e F     line N; next, previous, first file; open file F\n"
    "  -N -S -i -I          line numbers, chopping, case in searches: on or off\n"
    "  R F                  reload the file; follow a growing file (any key stops)\n"
    "  v                    edit the file ($VISUAL, $EDITOR) at this line; reload\n"
    "  h q                  this help; quit\n"
    "\n"
    "press a key to go back";

// Screen column at which byte column `column` of a line starts.
long shownColumn(std::string_view text, long column, int tab) {
    char scratch[kGlyphScratch];
    long shown = 0;
    // The running screen column goes into glyphAt because a tab's width depends on where it
    // starts. With tab 8, byte column 2 of "\tab" is screen column 9: eight for the tab and one
    // for the a.
    for (size_t i = 0; i < text.size() && static_cast<long>(i) < column;) {
        Glyph glyph = glyphAt(text, i, shown, tab, scratch);
        shown += glyph.width;
        i += static_cast<size_t>(glyph.bytes);
    }
    // A column past the end of the text counts one screen column for each byte beyond it.
    return shown + std::max(0L, column - static_cast<long>(text.size()));
}

// The byte column of the character after (step 1) or before (step -1) the one at column;
// combining characters go with the character before them.
long stepColumn(std::string_view text, long column, int step) {
    // Column 0 and tab 8 are placeholders here: the two helpers use only the byte count and
    // whether the width is zero.
    auto glyphEnd = [&](size_t i) {
        char scratch[kGlyphScratch];
        return i + static_cast<size_t>(glyphAt(text, i, 0, 8, scratch).bytes);
    };
    auto zeroWidth = [&](size_t i) {
        char scratch[kGlyphScratch];
        return glyphAt(text, i, 0, 8, scratch).width == 0;
    };
    if (step > 0) {
        // At the end of the line a step forward stays put; it does not move on to the next line.
        if (column >= static_cast<long>(text.size())) return column;
        size_t i = glyphEnd(static_cast<size_t>(column));
        while (i < text.size() && zeroWidth(i)) i = glyphEnd(i);
        return static_cast<long>(i);
    }
    // Walk from the start: UTF-8 cannot be read backwards safely when it is not valid.
    long previous = 0;
    // Remembers the start of the last character with a width before column. For an e, a two-byte
    // combining accent and an x, stepping back from the x at byte 3 passes the accent at 1 and
    // gives 0.
    for (size_t i = 0; i < text.size() && static_cast<long>(i) < column;) {
        if (!zeroWidth(i)) previous = static_cast<long>(i);
        i = glyphEnd(i);
    }
    return column > static_cast<long>(text.size()) ? static_cast<long>(text.size()) : previous;
}

// Lines in this many bytes are counted in a few milliseconds.
constexpr size_t kCountAhead = 32u << 20;
// How often follow mode looks at the file, and how long one wait for streamed input lasts
// before the keyboard is looked at again.
constexpr int kFollowPollMs = 200;
constexpr int kStreamWaitMs = 50;
// A search looks at the keyboard (to be stopped) every so many lines, and searches the bytes of
// a file this many at a time.
constexpr long kSearchKeyCheckLines = 1 << 16;
constexpr size_t kSearchSlice = 1u << 20;
// The wheel scrolls this many lines a notch.
constexpr long kWheelLines = 3;
// Lines that tell a diff (git log -p starts with a commit message).
constexpr long kDiffSniffLines = 400;
// The editors of a diff's files have numbers of their own, a block for each diff shown.
constexpr int kFirstDiffEditor = 1 << 20;
constexpr int kEditorsPerDiff = 1 << 16;

std::string shownName(const std::string& file) {
    return file == "-" ? std::string("standard input") : file;
}

// The file name that picks the type for -l NAME: one the type's pattern fits.
std::optional<std::string> fileNameForLanguage(const PluginModule& plugin,
                                               const std::string& language) {
    for (const FileTypeInfo& type : readFileTypes(colorSetPathFor(plugin.modulePath()))) {
        if (type.name == language) return sampleFileName(type.pattern);
    }
    return std::nullopt;
}

class Viewer {
public:
    Viewer(const ViewOptions& options, std::unique_ptr<MappedText> first, PluginModule& plugin,
           const ScreenSettings& settings, std::string typeName)
        : options_(options),
          plugin_(plugin),
          typeName_(std::move(typeName)),
          screen_(settings),
          numbers_(options.numbers),
          chop_(options.chop),
          searchCase_(options.searchCase) {
        show(std::move(first), 0);
    }

    void run() {
        runStartCommands();
        for (;;) {
            followFileChanges();
            repaint();
            // A page lost while painting: the file shrank, show it as it now is.
            if (text_->faulted() && followFileChanges()) continue;
            const int key = waitForKey();
            if (following_) {
                if (key == ERR) {
                    followTick();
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
    // ---- the file shown -------------------------------------------------------------------

    // Shows text as file number index of the list.
    void show(std::unique_ptr<MappedText> text, size_t index) {
        if (window_) window_->close(plugin_);
        filter_.reset();
        diff_.reset();
        diffChecked_ = false;
        diffName_.clear();
        text_ = std::move(text);
        numbering_ = std::make_unique<LineNumbering>(*text_);
        styled_ = std::make_unique<StyledLines>(*numbering_);
        fileIndex_ = index;
        top_ = left_ = cursorLine_ = cursorColumn_ = 0;
        // A file that is counted in a few milliseconds shows its line count from the start.
        if (text_->bytes().size() <= kCountAhead && !text_->streaming()) text_->lineCount();
        openEditor();
    }
    const std::string& file() const { return files()[fileIndex_]; }
    const std::vector<std::string>& files() const {
        return files_.empty() ? options_.files : files_;
    }

    bool openFile(const std::string& path, size_t index) {
        std::string error;
        auto text = MappedText::open(path, error);
        if (!text) {
            message_ = error;
            return false;
        }
        marks_['\''] = here();
        show(std::move(text), index);
        return true;
    }
    void switchFile(long step) {
        const long to = static_cast<long>(fileIndex_) + step;
        if (to < 0 || to >= static_cast<long>(files().size())) {
            message_ = step > 0 ? "no next file" : "no previous file";
            return;
        }
        openFile(files()[static_cast<size_t>(to)], static_cast<size_t>(to));
    }
    void examine(const std::string& path) {
        if (path.empty()) return;
        std::string error;
        auto text = MappedText::open(path, error);  // opened once: a FIFO gives its bytes once
        if (!text) {
            message_ = error;
            return;
        }
        if (files_.empty()) files_ = options_.files;
        files_.insert(files_.begin() + static_cast<long>(fileIndex_) + 1, path);
        marks_['\''] = here();
        show(std::move(text), fileIndex_ + 1);
    }

    std::string fileName() const {
        if (!typeName_.empty()) return typeName_;
        if (options_.nameGiven) return options_.name;
        if (!diffName_.empty()) return diffName_;
        // A compressed file is typed by its name without the suffix.
        return file() == "-" ? std::string("-") : withoutCompressionSuffix(file());
    }
    // A new editor for the plug-in: after a reload its cached blocks describe the old text.
    void openEditor() {
        window_ = std::make_unique<EditorWindow>(++editorId_, fileName(), *styled_);
        typedOnWholeFirstLine_ = !text_->streaming() || hasLine(1);
    }
    // The plug-in chooses a type once per editor, by the name and the first line; a stream
    // (man or git writing to the pager) may not have sent that line whole when the editor
    // opened, so the editor opens again once it has.
    void retypeOnceFirstLineIsWhole() {
        if (typedOnWholeFirstLine_ || (text_->streaming() && !hasLine(1))) return;
        reopen();
    }
    void reopen() {
        window_->close(plugin_);
        openEditor();
    }

    // A file that changed on disk (or lost a page) is shown as it now is. True when it did.
    bool followFileChanges() {
        if (!text_->reload()) return false;
        afterReload();
        if (message_.empty()) message_ = "the file changed; shown as it now is";
        return true;
    }
    void afterReload() {
        numbering_->useFileNumbers();
        diff_.reset();
        diffChecked_ = false;
        if (filter_) filter_->restart();
        styled_->forget();
        reopen();
        moveTo(cursorLine_, cursorColumn_);
    }
    void followTick() {
        if (text_->streaming()) {
            text_->pump(0);
        } else if (text_->reload()) {
            afterReload();
        }
        goToEnd();
    }

    // ---- reading streams --------------------------------------------------------------------

    // The next key. Input still coming is read while the window (and a page below it) is not
    // full, between looks at the keyboard; ERR when no key came.
    int waitForKey() {
        if (following_) {
            screen_.keyTimeout(kFollowPollMs);
            return screen_.readKey();
        }
        if (text_->streaming() && !text_->inEndlessLine() && !hasLine(top_ + 2L * screen_.rows())) {
            screen_.keyTimeout(0);
            const int key = screen_.readKey();
            if (key == ERR) text_->pump(kStreamWaitMs);
            return key;
        }
        screen_.keyTimeout(-1);
        return screen_.readKey();
    }

    // Reads input that is still coming until line n is there or the input ends; a key stops
    // it. True when the line is there.
    bool readUntil(long n) {
        for (long round = 0; !hasLine(n) && text_->streaming(); ++round) {
            if (screen_.keyPending()) {
                message_ = "stopped reading at byte " + std::to_string(text_->bytes().size());
                return false;
            }
            text_->pump(kStreamWaitMs);
            if (round % 16 == 15) {
                screen_.drawStatus(" reading... " + std::to_string(text_->bytes().size() >> 20) +
                                       " MiB (any key stops)",
                                   "");
                screen_.show();
            }
        }
        return hasLine(n);
    }
    bool readToEnd() {
        readUntil(LONG_MAX);
        return !text_->streaming();
    }

    // ---- the lines as shown (all, or those the filter keeps) -----------------------------

    LineSource& rawLines() { return filter_ ? static_cast<LineSource&>(*filter_) : *numbering_; }
    bool hasLine(long line) {
        return filter_ ? filter_->line(line).has_value() : numbering_->start(line).has_value();
    }
    long lastLine() { return filter_ ? filter_->lastLine() : numbering_->lastLine(); }
    std::optional<size_t> rawStart(long line) {
        return filter_ ? filter_->start(line) : numbering_->start(line);
    }
    std::string_view lineText(long line) {
        return styled_->line(line).value_or(std::string_view());
    }
    long lineLength(long line) { return static_cast<long>(lineText(line).size()); }
    std::optional<long> fileLineOf(long line) {
        if (!filter_) return numbering_->fileNumber(line);
        return filter_->fileLine(line);
    }

    // ---- moving ------------------------------------------------------------------------------

    // Puts the cursor at a byte offset of the file. Where the index has not counted the lines up
    // to it (and counting them would take long), the plug-in gets a new editor numbered around it.
    void goToOffset(size_t offset) {
        dropFilter();
        const size_t lineStart = text_->lineStartOf(offset);
        const bool counted = text_->knownLineOf(lineStart).has_value() ||
                             lineStart < text_->indexedBytes() + kCountAhead;
        if (counted && numbering_->anchored()) {
            numbering_->useFileNumbers();
            reopen();
        } else if (!counted) {
            const long near = numbering_->anchored() ? numbering_->numberOf(lineStart) : -1;
            // An anchor stays while the target is within a window's reach of the lines it knows.
            if (!numbering_->anchored() || std::labs(near - cursorLine_) > 100000) {
                numbering_->anchorAt(lineStart);
                reopen();
            }
        }
        cursorLine_ = numbering_->numberOf(lineStart);
        cursorColumn_ = static_cast<long>(offset - lineStart);
    }
    // The file's own numbers, for a line asked for by its number.
    void useFileNumbers() {
        if (!numbering_->anchored()) return;
        numbering_->useFileNumbers();
        reopen();
    }

    void moveTo(long line, long column) {
        line = std::max(0L, line);
        if (!hasLine(line)) line = lastLine();
        cursorLine_ = line;
        cursorColumn_ = std::clamp(column, 0L, lineLength(cursorLine_));
    }
    // Moves the window by lines (and the cursor with it), as less's scrolling keys do.
    void scrollBy(long lines) {
        if (lines > 0) readUntil(top_ + lines + screen_.rows());
        top_ = std::max(0L, top_ + lines);
        if (!hasLine(top_)) top_ = std::max(0L, lastLine() - screen_.rows() + 1);
        moveTo(std::clamp(cursorLine_ + lines, top_, top_ + screen_.rows() - 1), cursorColumn_);
    }
    // A page forward: the first line not shown whole comes to the top.
    void pageForward(long times) {
        for (long i = 0; i < times; ++i) scrollBy(std::max(1L, wholeLinesShown_));
    }
    void pageBack(long times) {
        for (long i = 0; i < times; ++i) scrollBy(-std::max(1L, linesFittingAbove(top_)));
    }
    // How many lines above `line` fill a window (wrapped lines take several rows).
    long linesFittingAbove(long line) {
        long rows = 0;
        long count = 0;
        for (long n = line - 1; n >= 0; --n) {
            rows += rowsOf(n);
            if (rows > screen_.rows()) break;
            ++count;
        }
        return count;
    }
    // A line reached by a count or the prompt is shown at the top of the window.
    void showAtTop(long line) {
        if (!filter_) useFileNumbers();
        readUntil(line);
        moveTo(line, 0);
        top_ = cursorLine_;
        pinTop_ = true;
    }
    void goToEnd() {
        if (filter_) {
            moveTo(lastLine(), 0);
        } else {
            const std::string_view bytes = text_->bytes();
            goToOffset(bytes.empty() ? 0 : bytes.size() - 1);
            cursorColumn_ = 0;
        }
        top_ = std::max(0L, cursorLine_ - linesFittingAbove(cursorLine_ + 1) + 1);
    }
    void goToPercent(long percent) {
        if (!readToEnd()) return;
        const size_t size = text_->bytes().size();
        goToOffset(
            static_cast<size_t>(static_cast<double>(size) * std::min(percent, 100L) / 100.0));
        cursorColumn_ = 0;
        top_ = cursorLine_;
        pinTop_ = true;
    }

    // ---- marks ----------------------------------------------------------------------------

    struct Place {
        size_t file = 0;
        size_t offset = 0;
        bool set = false;
    };
    Place here() { return {fileIndex_, rawStart(cursorLine_).value_or(0), true}; }
    void goToMark(int letter) {
        const Place mark = marks_[static_cast<unsigned char>(letter)];
        if (!mark.set) {
            message_ = std::string("no mark '") + static_cast<char>(letter) + "'";
            return;
        }
        const Place before = here();
        if (mark.file != fileIndex_ && !openFile(files()[mark.file], mark.file)) return;
        goToOffset(mark.offset);
        top_ = cursorLine_;
        pinTop_ = true;
        marks_['\''] = before;
    }

    // ---- keys ------------------------------------------------------------------------------

    void handle(int key) {
        const long page = screen_.rows();
        if (key >= '0' && key <= '9') {
            count_ = std::min(count_ * 10 + (key - '0'), 1L << 40);
            counting_ = true;
            return;
        }
        const long count = counting_ ? count_ : 0;
        const long times = counting_ ? std::max(1L, count_) : 1;
        const bool counting = counting_ && count_ > 0;
        count_ = 0;
        counting_ = false;
        message_.clear();
        rowsOfLine_.clear();
        switch (key) {
            case KEY_UP: moveTo(cursorLine_ - times, cursorColumn_); break;
            case KEY_DOWN: moveTo(cursorLine_ + times, cursorColumn_); break;
            // Chopping, as in less: half a window sideways (a count: that many columns). Wrapping,
            // the cursor moves a character (the bracket pair at it is painted).
            case KEY_LEFT:
                if (chop_) {
                    scrollSideways(-(counting ? count : std::max(1L, textColumns() / 2)));
                    break;
                }
                for (long i = 0; i < times; ++i)
                    cursorColumn_ = stepColumn(lineText(cursorLine_), cursorColumn_, -1);
                break;
            case KEY_RIGHT:
                if (chop_) {
                    scrollSideways(counting ? count : std::max(1L, textColumns() / 2));
                    break;
                }
                for (long i = 0; i < times; ++i)
                    cursorColumn_ = stepColumn(lineText(cursorLine_), cursorColumn_, 1);
                break;
            case ' ':
            case 'f':
            case 6:
            case KEY_NPAGE: pageForward(times); break;
            case 'b':
            case 2:
            case KEY_PPAGE: pageBack(times); break;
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
            case kKeyWheelDown: scrollBy(kWheelLines); break;
            case kKeyWheelUp: scrollBy(-kWheelLines); break;
            case KEY_HOME:
                cursorColumn_ = 0;
                left_ = 0;
                sideways_ = false;
                break;
            case KEY_END: goToLongestEnd(); break;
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
            case 'p':
            case '%': goToPercent(count); break;
            case '=': message_ = whereReport(); break;
            case ':': colonCommand(); break;
            case '/': askSearch("/", true); break;
            case '?': askSearch("?", false); break;
            case '&': askFilter(); break;
            case 'n': search(forward_, times); break;
            case 'N': search(!forward_, times); break;
            case 'm': setMark(); break;
            case '\'': goToMark(screen_.readKey()); break;
            case '-': toggleOption(screen_.readKey()); break;
            case 'v': editFile(); break;
            case 'h':
            case 'H': screen_.showText(kKeysHelp); break;
            case 'R':
                if (text_->streaming()) {
                    text_->pump(0);
                    message_ = "reading as it comes";
                } else if (text_->reload()) {
                    afterReload();
                    message_ = "reloaded";
                } else {
                    message_ = "unchanged";
                }
                moveTo(cursorLine_, cursorColumn_);
                break;
            case 'F':
                following_ = true;
                message_ = "following";
                if (text_->reload()) afterReload();
                goToEnd();
                break;
            default: break;  // KEY_RESIZE and others: the repaint follows the new size
        }
    }

    void toggleOption(int letter) {
        if (letter == 'N') {
            numbers_ = !numbers_;
        } else if (letter == 'S') {
            chop_ = !chop_;
            left_ = 0;
            sideways_ = false;
            message_ = chop_ ? "long lines chopped" : "long lines wrapped";
        } else if (letter == 'i' || letter == 'I') {
            const SearchCase wanted = letter == 'i' ? SearchCase::Smart : SearchCase::Ignore;
            searchCase_ = searchCase_ == wanted ? SearchCase::Exact : wanted;
            message_ = searchCase_ == SearchCase::Exact ? "searches heed case"
                       : searchCase_ == SearchCase::Smart
                           ? "searches ignore case unless the pattern has capitals"
                           : "searches ignore case";
            if (search_) compileSearch(search_->pattern());
        }
    }

    // Moves the window sideways; the cursor goes to the first character in view on its line.
    void scrollSideways(long columns) {
        left_ = std::max(0L, left_ + columns);
        const std::string_view text = lineText(cursorLine_);
        long column = 0;
        while (column < static_cast<long>(text.size()) &&
               shownColumn(text, column, options_.tab) < left_)
            column = stepColumn(text, column, 1);
        cursorColumn_ = column;
        sideways_ = true;
    }

    // End, as less's ESC-}: the end of the longest line in the window comes into view.
    void goToLongestEnd() {
        long longest = 0;
        for (long n = top_; n < top_ + screen_.rows() && hasLine(n); ++n)
            longest = std::max(longest, shownColumn(lineText(n), lineLength(n), options_.tab));
        const long columns = textColumns();
        left_ = std::max(0L, longest - columns + 1);
        cursorColumn_ = lineLength(cursorLine_);
        sideways_ = true;
    }

    void setMark() {
        const int letter = screen_.readKey();
        if (letter < 0x20 || letter >= 0x7F) return;
        marks_[static_cast<unsigned char>(letter)] = here();
        message_ = std::string("mark '") + static_cast<char>(letter) + "' set";
    }

    // ":" as less: ":n", ":p", ":x" at once, ":e" asks for a file; a number goes to that line.
    void colonCommand() {
        screen_.drawStatus(":", "");
        screen_.show();
        const int key = screen_.readKey();
        if (key == 'n') return switchFile(1);
        if (key == 'p') return switchFile(-1);
        if (key == 'x') return switchFile(-static_cast<long>(fileIndex_));
        if (key == 'e') {
            if (auto path = screen_.prompt("Examine: ")) examine(*path);
            return;
        }
        std::string typed;
        if (key >= '0' && key <= '9')
            typed += static_cast<char>(key);
        else if (key == 27)
            return;
        auto answer = screen_.prompt("Go to line: ", typed);
        if (!answer || answer->empty()) return;
        auto line = tool_options::parseInteger(*answer, 1, 1L << 40);
        if (!line) {
            message_ = "not a line number: " + *answer;
            return;
        }
        showAtTop(*line - 1);
    }

    // What = tells besides the name the status line shows: lines, bytes and the percentage.
    std::string whereReport() {
        std::string report;
        if (files().size() > 1)
            report += "file " + std::to_string(fileIndex_ + 1) + " of " +
                      std::to_string(files().size()) + ", ";
        auto line = fileLineOf(cursorLine_);
        auto lines = text_->knownLineCount();
        report += "line " + (line ? std::to_string(*line + 1) : std::string("?"));
        if (lines) report += "/" + std::to_string(*lines);
        const size_t size = text_->bytes().size();
        const size_t at = rawStart(cursorLine_).value_or(0);
        report += " byte " + std::to_string(at) + "/" + std::to_string(size);
        if (!text_->streaming() && size > 0) report += " " + std::to_string(at * 100 / size) + "%";
        return report;
    }

    // Runs $VISUAL (or $EDITOR, or vi) on the file at the cursor's line, then shows it anew.
    void editFile() {
        if (file() == "-" || decompressorFor(file()) != nullptr) {
            message_ = "cannot edit " + shownName(file());
            return;
        }
        const char* editor = std::getenv("VISUAL");
        if (editor == nullptr || *editor == '\0') editor = std::getenv("EDITOR");
        if (editor == nullptr || *editor == '\0') editor = "vi";
        const std::string line = "+" + std::to_string(fileLineOf(cursorLine_).value_or(0) + 1);
        screen_.suspend();
        const pid_t child = ::fork();
        if (child == 0) {
            // The editor's words may carry options: the shell splits them.
            ::execl("/bin/sh", "sh", "-c", (std::string(editor) + " \"$@\"").c_str(), "sh",
                    line.c_str(), file().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (child > 0) ::waitpid(child, &status, 0);
        screen_.resume();
        if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
            message_ = std::string("could not run the editor '") + editor + "'";
        if (text_->reload()) afterReload();
    }

    // ---- search and filter -------------------------------------------------------------------

    bool compileSearch(const std::string& pattern) {
        std::string error;
        auto compiled = TextSearch::compile(pattern, searchCase_, error);
        if (!compiled) {
            message_ = "bad pattern: " + error;
            return false;
        }
        search_ = std::move(compiled);
        return true;
    }

    void askSearch(const char* question, bool forward) {
        auto answer = screen_.prompt(question);
        if (!answer) return;
        if (!answer->empty() && !compileSearch(*answer)) return;
        forward_ = forward;
        search(forward, 1);
    }

    // Finds the next match after (or before) the cursor, line by line, wrapping round once.
    void search(bool forward, long times, bool fromHere = false) {
        if (!search_) {
            message_ = "no search pattern (type / or ? first)";
            return;
        }
        for (long i = 0; i < times; ++i) {
            const bool found = filter_ ? findMatch(forward, fromHere && i == 0)
                                       : findInBytes(forward, fromHere && i == 0);
            if (!found) {
                if (message_.empty()) message_ = "not found: " + search_->pattern();
                return;
            }
        }
    }

    // A match at or after (before) offset in the file's bytes, a slice at a time: a pattern never
    // matches across a line end, so slices of whole lines are searched in one go. Slices that
    // hold colour codes or overstrike are searched line by line as shown.
    std::optional<size_t> matchInBytes(bool forward, size_t offset) {
        for (long slices = 0;; ++slices) {
            if (slices % 16 == 15 && screen_.keyPending()) {
                message_ = "search stopped";
                return std::nullopt;
            }
            const std::string_view bytes = text_->bytes();
            size_t begin, end;
            if (forward) {
                if (offset >= bytes.size()) {
                    if (!text_->streaming()) return std::nullopt;
                    if (screen_.keyPending()) {
                        message_ = "search stopped";
                        return std::nullopt;
                    }
                    text_->pump(kStreamWaitMs);
                    continue;
                }
                begin = offset;
                end = std::min(bytes.size(), begin + kSearchSlice);
                if (const void* lineEnd = std::memchr(bytes.data() + end, '\n', bytes.size() - end))
                    end = static_cast<size_t>(static_cast<const char*>(lineEnd) - bytes.data());
                else
                    end = bytes.size();
            } else {
                if (offset == 0) return std::nullopt;
                end = offset;
                begin = text_->lineStartOf(end > kSearchSlice ? end - kSearchSlice : 0);
            }
            if (auto found = matchInSlice(bytes, begin, end, forward)) return found;
            offset = forward ? end + 1 : begin;
        }
    }
    // The first (or last) match that starts in [begin, end) of bytes.
    std::optional<size_t> matchInSlice(std::string_view bytes, size_t begin, size_t end,
                                       bool forward) {
        const std::string_view slice = bytes.substr(0, end);
        const bool lineStart = begin == 0 || bytes[begin - 1] == '\n';
        if (!hasTerminalMarkup(slice.substr(begin))) {
            if (forward) {
                auto match = search_->findIn(slice, begin, lineStart);
                return match ? std::optional<size_t>(match->begin) : std::nullopt;
            }
            std::optional<size_t> last;
            for (size_t from = begin; from <= end;) {
                auto match = search_->findIn(slice, from,
                                             from == begin ? lineStart : bytes[from - 1] == '\n');
                if (!match) break;
                last = match->begin;
                from = std::max(match->end, match->begin + 1);
            }
            return last;
        }
        // Line by line, by the text as shown: a match's place is its raw byte's.
        std::optional<size_t> last;
        for (size_t at = begin; at <= end && at < bytes.size();) {
            const size_t lineStartAt = text_->lineStartOf(at);
            const std::string_view raw = text_->lineFrom(lineStartAt);
            const StyledLine shown = decodeStyledLine(raw);
            for (size_t from = 0; from <= shown.text.size();) {
                auto match = search_->findIn(shown.text, from);
                if (!match) break;
                const size_t rawAt = lineStartAt + (match->begin < shown.rawColumns.size()
                                                        ? shown.rawColumns[match->begin]
                                                        : raw.size());
                if (rawAt >= begin && rawAt < std::max(end, begin + 1)) {
                    if (forward) return rawAt;
                    last = rawAt;
                }
                from = std::max(match->end, match->begin + 1);
            }
            at = lineStartAt + raw.size() + 1;
            while (at < bytes.size() && bytes[at - 1] != '\n') ++at;
        }
        return last;
    }
    // Finds the next match after (or before) the cursor in the whole file, wrapping round once.
    bool findInBytes(bool forward, bool fromHere) {
        const size_t start = rawStart(cursorLine_).value_or(0);
        // The cursor's column is one of the text as shown; on a line of plain text it is a byte's.
        size_t here = start + static_cast<size_t>(cursorColumn_);
        if (const StyledLine* styled = styled_->styledLine(cursorLine_)) {
            here = start + (static_cast<size_t>(cursorColumn_) < styled->rawColumns.size()
                                ? styled->rawColumns[static_cast<size_t>(cursorColumn_)]
                                : text_->lineFrom(start).size());
        }
        std::optional<size_t> found =
            matchInBytes(forward, forward ? here + (fromHere ? 0 : 1) : here);
        if (!found && message_.empty()) {
            if (forward) {
                found = matchInBytes(true, 0);
            } else if (readToEnd()) {
                found = matchInBytes(false, text_->bytes().size());
            }
            if (found)
                message_ = forward ? "search wrapped to the top" : "search wrapped to the bottom";
        }
        if (!found) return false;
        sideways_ = false;  // the match comes into view
        goToOffset(*found);
        const size_t lineStart = text_->lineStartOf(*found);
        // The cursor goes to the match's column in the text as shown.
        if (const StyledLine* styled = styled_->styledLine(cursorLine_)) {
            const auto& raw = styled->rawColumns;
            cursorColumn_ = std::lower_bound(raw.begin(), raw.end(),
                                             static_cast<uint32_t>(*found - lineStart)) -
                            raw.begin();
        }
        return true;
    }

    bool findMatch(bool forward, bool fromHere) {
        const long startLine = cursorLine_;
        const long startColumn = cursorColumn_;
        bool wrapped = false;
        for (long n = startLine, looked = 0;; forward ? ++n : --n, ++looked) {
            if (looked % kSearchKeyCheckLines == kSearchKeyCheckLines - 1 && screen_.keyPending()) {
                message_ = "search stopped";
                return false;
            }
            if (forward && !hasLine(n) && !readUntil(n)) {
                if (!message_.empty() || wrapped) return false;
                useFileNumbers();  // an anchored numbering would walk back to line 0
                n = -1;
                wrapped = true;
                continue;
            }
            if (!forward && n < 0) {
                if (wrapped || !readToEnd()) return false;
                n = lastLine() + 1;
                wrapped = true;
                continue;
            }
            if (wrapped && n == startLine) return false;
            const std::string_view text = lineText(n);
            std::optional<TextMatch> match;
            if (forward) {
                const size_t from =
                    n != startLine ? 0 : static_cast<size_t>(startColumn) + (fromHere ? 0 : 1);
                match = search_->findIn(text, from);
            } else {
                match =
                    search_->findLastIn(text, n != startLine ? std::string_view::npos
                                                             : static_cast<size_t>(startColumn));
            }
            if (!match) continue;
            sideways_ = false;
            cursorLine_ = n;
            cursorColumn_ = static_cast<long>(match->begin);
            if (wrapped)
                message_ = forward ? "search wrapped to the top" : "search wrapped to the bottom";
            return true;
        }
    }

    void askFilter() {
        auto answer = screen_.prompt("&/");
        if (!answer) return;
        if (answer->empty()) {
            dropFilter();
            message_ = "all lines";
            return;
        }
        std::string error;
        auto keep = TextSearch::compile(*answer, searchCase_, error);
        if (!keep) {
            message_ = "bad pattern: " + error;
            return;
        }
        useFileNumbers();
        filter_ = std::make_unique<FilteredLines>(*numbering_, std::move(keep));
        styled_->setSource(*filter_);
        reopen();
        top_ = left_ = cursorLine_ = cursorColumn_ = 0;
        readUntil(screen_.rows());
        if (!hasLine(0)) message_ = "no line matches";
    }
    void dropFilter() {
        if (!filter_) return;
        const std::optional<long> line = filter_->fileLine(cursorLine_);
        filter_.reset();
        styled_->setSource(*numbering_);
        reopen();
        if (line) moveTo(*line, 0);
        top_ = cursorLine_;
    }

    void runStartCommands() {
        for (const std::string& command : options_.startCommands) {
            if (command == "G") {
                handle('G');
            } else if (command == "F") {
                handle('F');
            } else if (!command.empty() && command[0] == '/') {
                if (command.size() > 1 && compileSearch(command.substr(1))) search(true, 1, true);
            } else if (auto line = tool_options::parseInteger(command, 1, 1L << 40)) {
                showAtTop(*line - 1);
            } else if (!command.empty()) {
                message_ = "unknown start command '+" + command + "'";
            }
        }
    }

    // ---- painting ------------------------------------------------------------------------------

    std::string gutterFor(long line) {
        if (!numbers_) return std::string();
        return gutter(fileLineOf(line).value_or(line) + 1);
    }
    long textColumns() {
        const long gutterWidth = numbers_ ? static_cast<long>(gutter(cursorLine_ + 1).size()) : 0;
        return std::max(1L, screen_.columns() - gutterWidth);
    }
    // Screen rows a line takes: one when chopping, as many as its wrapped width needs otherwise.
    long rowsOf(long line) {
        if (chop_) return 1;
        if (auto known = rowsOfLine_.find(line); known != rowsOfLine_.end()) return known->second;
        const std::string_view text = lineText(line);
        const bool cut = text_->isCut(rawStart(line).value_or(0));
        const long width =
            shownColumn(text, static_cast<long>(text.size()), options_.tab) + (cut ? 5 : 0);
        const long rows = std::max(1L, (width + textColumns() - 1) / textColumns());
        rowsOfLine_.emplace(line, rows);
        return rows;
    }
    // Lines from top_ that the window shows (the last may be shown in part), and of them whole.
    std::pair<long, long> linesInWindow() {
        long rows = 0;
        long lines = 0;
        long whole = 0;
        for (long n = top_; rows < screen_.rows() && hasLine(n); ++n) {
            rows += rowsOf(n);
            ++lines;
            if (rows <= screen_.rows()) ++whole;
        }
        return {lines, whole};
    }

    // A diff (git log -p, a .patch) is painted in the languages of its files. Its first lines
    // tell, once they have come.
    void detectDiff() {
        if (diffChecked_ || filter_) return;
        if (text_->streaming() && !hasLine(kDiffSniffLines)) return;
        diffChecked_ = true;
        if (!DiffLayout::looksLikeDiff(*styled_, file())) return;
        diff_ = std::make_unique<DiffPainter>(*styled_, plugin_, diffEditorIds_);
        diffEditorIds_ += kEditorsPerDiff;
        // The diff itself as the colour set's diff type, whatever its name.
        if (typeName_.empty() && !options_.nameGiven) {
            diffName_ = fileNameForLanguage(plugin_, "diff").value_or("");
            if (!diffName_.empty()) reopen();
        }
    }

    // Keeps the cursor inside the window, then has the plug-in paint it and draws the screen.
    void repaint() {
        styled_->forget();
        rowsOfLine_.clear();
        detectDiff();
        const long rows = screen_.rows();
        const long columns = textColumns();
        if (cursorLine_ < top_) top_ = cursorLine_;
        if (cursorLine_ >= top_ + rows) top_ = cursorLine_ - rows + 1;
        // The cursor's line must be shown whole (a wrapped line taller than the window: its top).
        while (top_ < cursorLine_ && top_ + linesInWindow().second <= cursorLine_) ++top_;
        // Past the end the window shows the last page (unless a line was asked for at the top).
        if (!pinTop_ && top_ > 0 && !text_->streaming()) {
            const long fit = linesFittingAbove(lastLine() + 1);
            top_ = std::min(top_, std::max(0L, lastLine() - fit + 1));
        }
        pinTop_ = false;
        const std::string_view cursorText = lineText(cursorLine_);
        const long cursorShown = shownColumn(cursorText, cursorColumn_, options_.tab);
        if (chop_ && !sideways_) {
            if (cursorShown < left_) left_ = cursorShown;
            if (cursorShown >= left_ + columns) left_ = cursorShown - columns + 1;
        } else if (!chop_) {
            left_ = 0;
        }
        const auto [shownLines, wholeLines] = linesInWindow();
        wholeLinesShown_ = wholeLines;

        retypeOnceFirstLineIsWhole();
        EditorWindow::View view;
        view.topLine = top_;
        view.leftColumn = left_;
        view.height = std::max(1L, chop_ ? rows : shownLines);
        // Wrapped lines are painted whole: the plug-in is told a window as wide as the widest.
        long width = columns;
        if (!chop_) {
            for (long n = top_; n < top_ + shownLines; ++n) width = std::max(width, lineLength(n));
        }
        view.width = std::min(width, kPaintableColumns - 1);
        view.shownWidth = view.width;
        view.cursorLine = cursorLine_;
        view.cursorColumn = cursorColumn_;
        window_->setView(view);
        if (window_->refresh(plugin_) != 0) painted_ = true;
        DiffPainter* diff = filter_ ? nullptr : diff_.get();
        if (diff != nullptr) diff->paint(top_, shownLines, view.width);
        checkColorSet();

        long row = 0;
        long cursorRow = 0;
        for (long line = top_; row < rows; ++line) {
            auto text = styled_->line(line);
            if (!text) {
                screen_.drawEmptyRow(static_cast<int>(row++));
                continue;
            }
            const StyledLine* styled = styled_->styledLine(line);
            std::vector<TextMatch> matches;
            if (search_) matches = search_->allIn(*text);
            const std::string gutterText = gutterFor(line);
            const std::string blank(gutterText.size(), ' ');
            RowOfLine shown;
            shown.text = *text;
            shown.cells = window_->colors().cells(line);
            // The input's own colours stand where no diff painting replaces them.
            if (diff != nullptr) shown.cells = diff->cells(line, shown.cells);
            if (styled != nullptr && (diff == nullptr || !diff->paintsLine(line)))
                shown.styles = styled->styles;
            shown.matches = matches;
            shown.tab = options_.tab;
            shown.cut = text_->isCut(rawStart(line).value_or(0));
            const long segments = rowsOf(line);
            if (line == cursorLine_) cursorRow = row + (chop_ ? 0 : cursorShown / columns);
            for (long k = 0; k < segments && row < rows; ++k) {
                shown.gutter = k == 0 ? std::string_view(gutterText) : std::string_view(blank);
                shown.left = chop_ ? left_ : k * columns;
                screen_.drawLine(static_cast<int>(row++), shown);
            }
        }
        drawStatus(cursorShown);
        const long cursorScreenColumn =
            chop_ ? std::clamp(cursorShown - left_, 0L, columns - 1) : cursorShown % columns;
        screen_.placeCursor(static_cast<int>(std::min(cursorRow, rows - 1)),
                            (numbers_ ? screen_.columns() - columns : 0) + cursorScreenColumn);
        screen_.show();
    }

    void checkColorSet() {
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
    }

    void drawStatus(long cursorShown) {
        // Line numbers the index has not counted yet are not shown; the place in bytes is.
        const auto fileLine = fileLineOf(cursorLine_);
        const auto lines = filter_ ? std::optional<long>() : text_->knownLineCount();
        std::string where =
            fileLine ? "line " + std::to_string(*fileLine + 1) : std::string("line ?");
        if (lines) where += "/" + std::to_string(*lines);
        if (!fileLine) {
            const size_t size = std::max<size_t>(1, text_->bytes().size());
            where += " (" + std::to_string(rawStart(cursorLine_).value_or(0) * 100 / size) + "%)";
        }
        where += ", col " + std::to_string(cursorShown + 1) + " ";
        if (lines && *lines == 0) where = "empty ";
        std::string name = " " + shownName(file());
        if (files().size() > 1)
            name +=
                " (" + std::to_string(fileIndex_ + 1) + "/" + std::to_string(files().size()) + ")";
        if (filter_) name += " [&" + filter_->pattern() + "]";
        if (text_->isCut(rawStart(cursorLine_).value_or(0)) && message_.empty())
            message_ =
                "line cut: only its first " + std::to_string(kLineHeadBytes) + " bytes are held";
        if (!text_->streamError().empty() && message_.empty())
            message_ = "read error: " + text_->streamError();
        if (!message_.empty()) name += "  " + message_;
        screen_.drawStatus(name, where);
    }

    const ViewOptions& options_;
    PluginModule& plugin_;
    std::string typeName_;            // the file name that -l chose, else empty
    std::vector<std::string> files_;  // the list once :e changed it
    size_t fileIndex_ = 0;
    std::unique_ptr<MappedText> text_;
    std::unique_ptr<LineNumbering> numbering_;
    std::unique_ptr<FilteredLines> filter_;
    std::unique_ptr<DiffPainter> diff_;
    bool diffChecked_ = false;
    std::string diffName_;  // the name that chooses the diff type, for a diff
    int diffEditorIds_ = kFirstDiffEditor;
    std::unique_ptr<StyledLines> styled_;
    std::unique_ptr<EditorWindow> window_;
    int editorId_ = 0;
    bool typedOnWholeFirstLine_ = false;  // the editor opened with line 0 complete
    ViewerScreen screen_;
    ColorSetAudit* audit_ = nullptr;
    long top_ = 0;
    long left_ = 0;
    long cursorLine_ = 0;
    long cursorColumn_ = 0;
    long wholeLinesShown_ = 1;
    // The window was moved sideways: it stays where it was put, the cursor's line shorter or not.
    bool sideways_ = false;
    // Screen rows of the lines laid out since the last repaint or key (the layout asks often).
    std::unordered_map<long, long> rowsOfLine_;
    long count_ = 0;
    bool counting_ = false;
    bool pinTop_ = false;
    bool numbers_;
    bool chop_;
    SearchCase searchCase_;
    bool following_ = false;
    bool forward_ = true;
    std::unique_ptr<TextSearch> search_;
    std::array<Place, 256> marks_{};
    std::string message_;
    bool painted_ = false;
    bool colorSetChecked_ = false;
};

// The terminal's size, from standard output (or the terminal itself).
std::pair<long, long> terminalSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) {
        const char* lines = std::getenv("LINES");
        const char* columns = std::getenv("COLUMNS");
        return {lines ? std::atol(lines) : 24, columns ? std::atol(columns) : 80};
    }
    return {size.ws_row, size.ws_col};
}

// -F: when the whole text fits one screen, it is printed as it is and the viewer never starts.
bool printedWhole(MappedText& text, const ViewOptions& options) {
    const auto [rows, columns] = terminalSize();
    // Enough of a stream to know: its end, or more lines than a screen.
    while (text.streaming() && text.lineCount() < rows) text.pump(kStreamWaitMs);
    if (text.streaming()) return false;
    long shownRows = 0;
    for (long n = 0; auto line = text.line(n); ++n) {
        const std::string decoded =
            hasTerminalMarkup(*line) ? decodeStyledLine(*line).text : std::string(*line);
        const long width = shownColumn(decoded, static_cast<long>(decoded.size()), options.tab);
        shownRows += options.chop ? 1 : std::max(1L, (width + columns - 1) / std::max(1L, columns));
        if (shownRows > rows - 1) return false;
    }
    const std::string_view bytes = text.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return true;
}

// The theme and colour choice, as kestrel cat makes it.
std::optional<ScreenSettings> screenSettings(const ViewOptions& options) {
    ScreenSettings settings;
    settings.keepScreen = options.keepScreen;
    settings.mouse = options.mouse;
    const char* noColor = std::getenv("NO_COLOR");
    settings.color = noColor == nullptr || *noColor == '\0';
    const char* colorTerm = std::getenv("COLORTERM");
    settings.exactHues = colorTerm != nullptr && (std::string_view(colorTerm) == "truecolor" ||
                                                  std::string_view(colorTerm) == "24bit");
    std::string theme = options.theme;
    if (theme.empty()) {
        const char* fromEnvironment = std::getenv("KESTREL_THEME");
        if (fromEnvironment != nullptr) theme = fromEnvironment;
    }
    // The themes of kestrel cat --list-themes; auto asks the terminal for its background, when
    // the input is the terminal too (a pager's input mostly is not: then dark).
    if (theme == "auto") {
        const bool light = settings.color && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) &&
                           terminalIsLight().value_or(false);
        theme = light ? "light" : "dark";
    }
    if (const Theme* named = findTheme(theme.empty() ? "dark" : theme)) {
        settings.theme = named;
    } else if (!options.theme.empty()) {
        reportError("view: no theme " + tool_options::quoteName(theme) +
                    " (see kestrel cat --list-themes)");
        return std::nullopt;
    } else {
        reportWarning("KESTREL_THEME=" + tool_options::quoteName(theme) +
                      " is no theme (see kestrel cat --list-themes); dark it is");
    }
    return settings;
}

}  // namespace

int runView(const std::vector<std::string>& args) {
    ViewOptions options;
    const char* less = std::getenv("LESS");
    std::string error;
    if (auto done = readViewOptions(less ? less : "", args, options, error)) {
        if (!error.empty()) reportError(error);
        return *done;
    }
    // A pager: with no file, what is piped in.
    if (options.files.empty()) {
        if (::isatty(STDIN_FILENO)) {
            reportError("view: give a file, or pipe text in (try 'kestrel view --help')");
            return kExitUsage;
        }
        options.files.push_back("-");
    }
    auto settings = screenSettings(options);
    if (!settings) return kExitUsage;
    auto text = MappedText::open(options.files.front(), error);
    if (!text) {
        reportError(error);
        return kExitFileError;
    }
    auto plugin = PluginModule::load(options.pluginPath, &EditorWindow::control, error);
    if (!plugin) {
        reportError(error);
        return kExitPluginError;
    }
    std::string typeName;
    if (!options.language.empty()) {
        auto name = fileNameForLanguage(*plugin, options.language);
        if (!name) {
            reportError("view: the colour set has no type '" + options.language +
                        "' (see 'kestrel cat --list-languages'; the types are listed by "
                        "prismel-check, installed beside kestrel)");
            return kExitUsage;
        }
        typeName = *name;
    }
    if (!::isatty(STDOUT_FILENO)) {
        // As less does when its output is not a terminal: the text as it is.
        if (!text->streaming() && options.files.size() == 1 && options.quitIfOneScreen) {
            const std::string_view bytes = text->bytes();
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            return kExitOk;
        }
        reportError("view: needs a terminal (use 'kestrel cat' for output to a file or pipe)");
        return kExitUsage;
    }
    if (options.quitIfOneScreen && options.files.size() == 1 && printedWhole(*text, options))
        return kExitOk;
    // The keys come from the terminal even when the text comes from standard input (which the
    // text reads through a descriptor of its own).
    if (!::isatty(STDIN_FILENO) && std::freopen("/dev/tty", "r", stdin) == nullptr) {
        reportError("view: cannot open the terminal for keys: " +
                    std::string(std::strerror(errno)));
        return kExitUsage;
    }
    ColorSetAudit audit(colorSetPathFor(plugin->modulePath()));
    Viewer viewer(options, std::move(text), *plugin, *settings, typeName);
    viewer.showAudit(audit);
    viewer.run();
    return kExitOk;
}

}  // namespace kestrel
