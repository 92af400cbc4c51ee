// Curses drawing for kestrel view (see viewer_screen.h).
#include "kestrel/viewer_screen.h"

#include <curses.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "kestrel/glyphs.h"
#include "kestrel/mapping_fault.h"
#include "kestrel/palette.h"

namespace kestrel {
namespace {

// Every signal whose default is to end the process (or dump core). Raw mode and the alternate
// screen would outlive the viewer otherwise.
constexpr int kFatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGSEGV, SIGPIPE, SIGALRM, SIGTERM,
                                 SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGSYS};

// A page lost from a file that shrank is not fatal (see mapping_fault.h); anything else gives
// the terminal back in its normal state, then dies of the signal as it would have.
extern "C" void restoreTerminalAndDie(int signal, siginfo_t* info, void*) {
    if (signal == SIGBUS && absorbMappingFault(info->si_addr)) return;
    endwin();
    std::signal(signal, SIG_DFL);
    // A fault runs the faulting access again on return; a sent signal is raised again.
    if (info->si_code <= 0 ||
        (signal != SIGSEGV && signal != SIGBUS && signal != SIGILL && signal != SIGFPE)) {
        std::raise(signal);
    }
}

struct sigaction earlierActions[std::size(kFatalSignals)];

// Installs the handler for every fatal signal (restore false: puts back what was there).
void handleFatalSignals(bool restore) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = restoreTerminalAndDie;
    action.sa_flags = SA_SIGINFO;
    for (size_t k = 0; k < std::size(kFatalSignals); ++k) {
        if (restore) {
            ::sigaction(kFatalSignals[k], &action, &earlierActions[k]);
        } else {
            ::sigaction(kFatalSignals[k], &earlierActions[k], nullptr);
        }
    }
}

// What ends a line of which only the head is held.
constexpr char kCutMark[] = "[cut]";

}  // namespace

ViewerScreen::ViewerScreen(const ScreenSettings& settings) : settings_(settings) {
    std::setlocale(LC_ALL, "");
    handleFatalSignals(true);
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(50);
    // Ctrl-Home and Ctrl-End as xterm-like terminals (and tmux) send them.
    define_key("\x1b[1;5H", kKeyCtrlHome);
    define_key("\x1b[1;5F", kKeyCtrlEnd);
    define_key("\x1b[7^", kKeyCtrlHome);
    define_key("\x1b[8^", kKeyCtrlEnd);
    if (settings_.keepScreen) leaveAlternateScreenForGood();
    if (settings_.mouse) {
        mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
        mouseinterval(0);
    }
    if (settings_.color && has_colors()) {
        start_color();
        use_default_colors();
        fullColor_ = COLORS >= 16 && COLOR_PAIRS > 256;
    }
}

ViewerScreen::~ViewerScreen() {
    endwin();
    handleFatalSignals(false);
}

// The bottom line is kept for the status, and the result is at least 1, which scrolling and
// clamping in the viewer count on.
int ViewerScreen::rows() const { return LINES > 1 ? LINES - 1 : 1; }
int ViewerScreen::columns() const { return COLS > 0 ? COLS : 1; }

// Curses attribute for a host attribute. Background 0 and foreground 7 are the terminal's own,
// as in kestrel cat's ANSI output. With fewer than 16 colours bright text is drawn bold.
ScreenLook ViewerScreen::attributeFor(uint8_t attribute) {
    if (!settings_.color) return {};
    if (!has_colors()) return {attribute == kUnpaintedAttribute ? A_NORMAL : A_REVERSE, 0};
    attribute = themedAttribute(attribute, settings_.theme);
    int foreground = attribute & 15;
    int background = attribute >> 4;
    int pair;
    attr_t extra = A_NORMAL;
    if (fullColor_) {
        pair = attribute + 1;
    } else {
        pair = 1 + (foreground & 7) + 8 * (background & 7);
        if (foreground & 8) extra = A_BOLD;
        foreground &= 7;
        background &= 7;
    }
    if (!pairMade_.test(static_cast<size_t>(pair - 1))) {
        // A terminal of 24-bit colours (COLORTERM) gets the palette's hues as near as its 256
        // colours come, else the ANSI colours of the same names.
        auto color = [&](int textMode) {
            if (!settings_.exactHues || COLORS < 256)
                return static_cast<short>(ansiColor(textMode));
            const Rgb rgb = kVgaPalette[static_cast<size_t>(textMode)];
            return static_cast<short>(nearestCubeColor(rgb.r, rgb.g, rgb.b));
        };
        short fg = foreground == 7 ? -1 : color(foreground);
        short bg = background == 0 ? -1 : color(background);
        init_pair(static_cast<short>(pair), fg, bg);
        pairMade_.set(static_cast<size_t>(pair - 1));
    }
    return {extra, static_cast<short>(pair)};
}

// A pair for colours of the terminal's 256 (-1: its own), made on first use.
int ViewerScreen::colorPair(int foreground, int background) {
    if (COLORS < 256) {
        // Fewer colours: the 256 fold onto the basic eight.
        foreground = foreground < 0 ? -1 : foreground % 8;
        background = background < 0 ? -1 : background % 8;
    }
    auto [at, made] = stylePairs_.try_emplace({foreground, background}, 0);
    if (made) {
        const int pair = 257 + static_cast<int>(stylePairs_.size());
        if (pair >= COLOR_PAIRS || pair > 32767) return 0;
        init_pair(static_cast<short>(pair), static_cast<short>(foreground),
                  static_cast<short>(background));
        at->second = pair;
    }
    return at->second;
}

// The input's own style; a style without colours keeps those of plugin.
ScreenLook ViewerScreen::attributeFor(const TextStyle& style, ScreenLook plugin) {
    ScreenLook look = plugin;
    if (style.bold) look.attributes |= A_BOLD;
    if (style.dim) look.attributes |= A_DIM;
    if (style.italic) look.attributes |= A_ITALIC;
    if (style.underline) look.attributes |= A_UNDERLINE;
    if (style.reverse) look.attributes |= A_REVERSE;
    if (settings_.color && has_colors() &&
        (style.foreground != kDefaultColor || style.background != kDefaultColor)) {
        look.pair = static_cast<short>(colorPair(style.foreground, style.background));
    }
    return look;
}

namespace {

void useLook(ScreenLook look) { attr_set(look.attributes, look.pair, nullptr); }

}  // namespace

void ViewerScreen::drawLine(int row, const RowOfLine& line) {
    const std::string_view text = line.text;
    const long left = line.left;
    move(row, 0);
    attrset(A_NORMAL);
    addnstr(line.gutter.data(), static_cast<int>(line.gutter.size()));
    const long right = left + columns() - static_cast<long>(line.gutter.size());
    char scratch[kGlyphScratch];
    long column = 0;
    size_t i = 0;
    size_t match = 0;  // the first match that does not end before i
    for (; i < text.size() && column < right;) {
        Glyph glyph = glyphAt(text, i, column, line.tab, scratch);
        const Cell cell = i < line.cells.size() ? line.cells[i] : Cell{0};
        ScreenLook look = attributeFor(shownAttribute(cell));
        if (i < line.styles.size() && !line.styles[i].plain())
            look = attributeFor(line.styles[i], look);
        while (match < line.matches.size() && line.matches[match].end <= i) ++match;
        const bool matched = match < line.matches.size() && line.matches[match].begin <= i;
        if (column + glyph.width <= left) {
            // Left of the window: nothing to draw.
        } else if (glyph.bytes > 1 && glyph.width > 0 && glyph.width <= 2) {
            useLook(matched ? ScreenLook{look.attributes | A_REVERSE, look.pair} : look);
            // A character wider than what is left of the window is not drawn half.
            if (column >= left && column + glyph.width <= right) {
                addnstr(glyph.shown.data(), static_cast<int>(glyph.shown.size()));
            } else if (column < right) {
                for (long at = std::max(column, left); at < std::min(column + glyph.width, right);
                     ++at)
                    addch('>');
            }
        } else if (glyph.bytes > 1 && glyph.width == 0) {
            if (column > left && column <= right)
                addnstr(glyph.shown.data(), static_cast<int>(glyph.shown.size()));
        } else {
            useLook(matched ? ScreenLook{look.attributes | A_REVERSE, look.pair} : look);
            // Caret, hex and tab forms are one screen column a character: clip them exactly.
            for (int k = 0; k < glyph.width; ++k) {
                long at = column + k;
                if (at >= left && at < right)
                    addch(static_cast<unsigned char>(glyph.shown[static_cast<size_t>(k)]));
            }
        }
        column += glyph.width;
        i += static_cast<size_t>(glyph.bytes);
    }
    // A painted window edge past the text (a block's background carried to the right edge).
    for (size_t k = text.size(); k < line.cells.size() && column < right; ++k, ++column) {
        if (column < left) continue;
        useLook(attributeFor(shownAttribute(line.cells[k])));
        addch(' ');
    }
    if (line.cut && i >= text.size()) {
        attrset(A_REVERSE);
        for (char mark : std::string_view(kCutMark)) {
            if (column >= left && column < right) addch(static_cast<unsigned char>(mark));
            ++column;
        }
    }
    attrset(A_NORMAL);
    clrtoeol();
}

void ViewerScreen::drawEmptyRow(int row) {
    move(row, 0);
    attrset(A_NORMAL);
    clrtoeol();
    mvaddch(row, 0, '~');
}

void ViewerScreen::drawStatus(std::string_view left, std::string_view right) {
    const int row = LINES - 1;
    const int width = columns();
    std::string line(static_cast<size_t>(width), ' ');
    line.replace(0, std::min(left.size(), line.size()), left.substr(0, line.size()));
    // Written over the end of the left text, so the position stays readable beside a long file
    // name. It is left out when it would fill the whole width.
    if (right.size() < line.size()) line.replace(line.size() - right.size(), right.size(), right);
    attrset(A_REVERSE);
    mvaddnstr(row, 0, line.c_str(), width);
    attrset(A_NORMAL);
}

void ViewerScreen::placeCursor(int row, long column) {
    curs_set(1);
    move(row, static_cast<int>(column));
}

void ViewerScreen::show() { refresh(); }

int ViewerScreen::readKey() {
    const int key = getch();
    if (key != KEY_MOUSE) return key;
    MEVENT event;
    if (getmouse(&event) != OK) return ERR;
    if (event.bstate & BUTTON4_PRESSED) return kKeyWheelUp;
    if (event.bstate & BUTTON5_PRESSED) return kKeyWheelDown;
    return ERR;
}

void ViewerScreen::suspend() {
    def_prog_mode();
    endwin();
}

void ViewerScreen::resume() {
    reset_prog_mode();
    clearok(stdscr, TRUE);
    refresh();
}

bool ViewerScreen::keyPending() {
    timeout(0);
    const bool pressed = getch() != ERR;
    timeout(-1);
    return pressed;
}

void ViewerScreen::keyTimeout(int milliseconds) { timeout(milliseconds); }

void ViewerScreen::showText(std::string_view text) {
    erase();
    attrset(A_NORMAL);
    mvaddnstr(0, 0, text.data(), static_cast<int>(text.size()));
    refresh();
    timeout(-1);
    getch();
}

std::optional<std::string> ViewerScreen::prompt(std::string_view question, std::string typed) {
    std::string answer = std::move(typed);
    timeout(-1);
    for (;;) {
        drawStatus(std::string(question) + answer, "");
        move(LINES - 1, static_cast<int>(std::min<size_t>(question.size() + answer.size(),
                                                          static_cast<size_t>(columns() - 1))));
        refresh();
        int key = getch();
        if (key == 27) return std::nullopt;
        if (key == '\n' || key == '\r' || key == KEY_ENTER) return answer;
        if (key == KEY_BACKSPACE || key == 127 || key == 8) {
            if (!answer.empty()) answer.pop_back();
        } else if (key >= 0x20 && key < 0x100 && key != 127) {
            answer += static_cast<char>(key);
        }
    }
}

}  // namespace kestrel
