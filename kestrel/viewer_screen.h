// The terminal side of kestrel view: a curses session (set up and always restored), the text
// window of lines with their colours, a status line and a one-line prompt. It knows nothing of
// the plug-in; view_command.cpp drives it.
#ifndef KESTREL_VIEWER_SCREEN_H
#define KESTREL_VIEWER_SCREEN_H

#include <bitset>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kestrel/color_grid.h"
#include "kestrel/palette.h"
#include "kestrel/styled_line.h"
#include "kestrel/text_search.h"

namespace kestrel {

// Key codes the viewer acts on besides the curses ones.
inline constexpr int kKeyCtrlHome = 0x7000;
inline constexpr int kKeyCtrlEnd = 0x7001;
inline constexpr int kKeyWheelUp = 0x7002;
inline constexpr int kKeyWheelDown = 0x7003;

// Back to the terminal's normal screen after initscr, and never into the alternate one again,
// so that what was shown stays on the terminal (terminal_capabilities.cpp: <term.h> defines
// macros that would clash with names here).
void leaveAlternateScreenForGood();

// A curses look: attributes and a colour pair (pairs past 255 do not fit in the attributes).
struct ScreenLook {
    unsigned attributes = 0;
    short pair = 0;
};

// How the screen is set up.
struct ScreenSettings {
    bool keepScreen = false;  // no alternate screen (-X): the text stays after the viewer ends
    bool mouse = false;       // the wheel scrolls
    bool color = true;        // false: NO_COLOR, only bold, underline and reverse
    bool exactHues = false;   // COLORTERM says 24-bit: the palette's own hues
    Theme theme = Theme::Dark;
};

// One screen row of a line: the line's glyphs from screen column left to left + width.
struct RowOfLine {
    std::string_view gutter;  // may be empty
    std::string_view text;
    std::span<const Cell> cells;         // the plug-in's colours, per byte
    std::span<const TextStyle> styles;   // the input's own styles, per byte (may be empty)
    std::span<const TextMatch> matches;  // shown in reverse video
    long left = 0;
    int tab = 8;
    bool cut = false;  // only the line's head is held: it ends in a marker
};

class ViewerScreen {
public:
    explicit ViewerScreen(const ScreenSettings& settings = {});
    ~ViewerScreen();
    ViewerScreen(const ViewerScreen&) = delete;
    ViewerScreen& operator=(const ViewerScreen&) = delete;

    int rows() const;  // lines for text (the screen less the status line)
    int columns() const;
    // Waits at most milliseconds for a key (-1: for ever); ERR when none came.
    void keyTimeout(int milliseconds);
    // A full-screen text (the help screen) until a key is pressed.
    void showText(std::string_view text);

    // Draws one text row: the gutter, then the line's glyphs, in the colours of cells unless
    // the input's own style names colours; matches in reverse video.
    void drawLine(int row, const RowOfLine& line);
    void drawEmptyRow(int row);
    void drawStatus(std::string_view left, std::string_view right);
    void placeCursor(int row, long column);
    void show();

    int readKey();
    // Leaves the screen for another program on the terminal (an editor), and comes back.
    void suspend();
    void resume();
    // Whether a key was pressed (it is taken): for stopping a long read.
    bool keyPending();
    // Asks for a line of text in the status line; empty when the user cancels with Escape.
    std::optional<std::string> prompt(std::string_view question, std::string typed = {});

private:
    ScreenLook attributeFor(uint8_t attribute);
    ScreenLook attributeFor(const TextStyle& style, ScreenLook plugin);
    int colorPair(int foreground, int background);

    ScreenSettings settings_;
    bool fullColor_ = false;
    std::bitset<256> pairMade_;
    std::map<std::pair<int, int>, int> stylePairs_;  // the input's colours: pairs past 256
};

}  // namespace kestrel

#endif
