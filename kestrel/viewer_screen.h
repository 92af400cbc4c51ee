// The terminal side of kestrel view: a curses session (set up and always restored), the text
// window of lines with their colours, a status line and a one-line prompt. It knows nothing of
// the plug-in; view_command.cpp drives it.
#ifndef KESTREL_VIEWER_SCREEN_H
#define KESTREL_VIEWER_SCREEN_H

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kestrel/color_grid.h"

namespace kestrel {

// Key codes the viewer acts on besides the curses ones.
inline constexpr int kKeyCtrlHome = 0x7000;
inline constexpr int kKeyCtrlEnd = 0x7001;

class ViewerScreen {
public:
    ViewerScreen();
    ~ViewerScreen();
    ViewerScreen(const ViewerScreen&) = delete;
    ViewerScreen& operator=(const ViewerScreen&) = delete;

    int rows() const;  // lines for text (the screen less the status line)
    int columns() const;
    // Waits at most milliseconds for a key (-1: for ever); ERR when none came.
    void keyTimeout(int milliseconds);
    // A full-screen text (the help screen) until a key is pressed.
    void showText(std::string_view text);

    // Draws one text row: the gutter (may be empty), then the line's glyphs from screen column
    // left on, in the colours of cells; bytes where match occurs are shown in reverse video. A
    // cut line (only its head is held) ends in a reverse-video marker.
    void drawLine(int row, std::string_view gutter, std::string_view text,
                  std::span<const Cell> cells, long left, int tab, std::string_view match,
                  bool cut = false);
    void drawEmptyRow(int row);
    void drawStatus(std::string_view left, std::string_view right);
    void placeCursor(int row, long column);
    void show();

    int readKey();
    // Whether a key was pressed (it is taken): for stopping a long read.
    bool keyPending();
    // Asks for a line of text in the status line; empty when the user cancels with Escape.
    std::optional<std::string> prompt(std::string_view question);

private:
    int attributeFor(uint8_t attribute);

    bool fullColor_ = false;
    std::bitset<256> pairMade_;
};

}  // namespace kestrel

#endif
