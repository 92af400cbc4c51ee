// The terminal's own capability strings, changed for -X (see viewer_screen.h).
#include <curses.h>
#include <term.h>

#include <cstdio>

namespace kestrel {

// Declared in viewer_screen.h, which cannot be included after <term.h>.
void leaveAlternateScreenForGood();

void leaveAlternateScreenForGood() {
    if (exit_ca_mode != nullptr) {
        putp(exit_ca_mode);
        std::fflush(stdout);
    }
    // endwin() and a refresh after an editor would switch screens again.
    enter_ca_mode = nullptr;
    exit_ca_mode = nullptr;
}

}  // namespace kestrel
