// kestrel view's options, read as less reads its own: single letters that can be run together
// (-FRX), "+" commands run at the start (+G, +42, +/pattern, +F), long options with "=" or a
// separate value, and the same words from the LESS variable first (git sets LESS=FRX). A letter
// in LESS that the viewer does not know is passed over; on the command line it is an error.
#ifndef KESTREL_LESS_OPTIONS_H
#define KESTREL_LESS_OPTIONS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// How a search pattern's case counts: exactly; without case unless the pattern has capitals
// (-i); without case always (-I).
enum class SearchCase { Exact, Smart, Ignore };

struct ViewOptions {
    std::string pluginPath;
    int tab = 8;
    std::string name;  // the file name told to the plug-in (--name)
    bool nameGiven = false;
    std::string language;          // a type by name (-l)
    std::string theme;             // --theme as given (empty: KESTREL_THEME or dark)
    bool numbers = false;          // -N
    bool quitIfOneScreen = false;  // -F
    bool keepScreen = false;       // -X: no alternate screen, the text stays after q
    bool chop = false;             // -S: long lines cut at the window's edge, not wrapped
    bool mouse = false;            // --mouse: the wheel scrolls
    SearchCase searchCase = SearchCase::Exact;
    std::vector<std::string> startCommands;  // +G, +42, +/x, +F: keys run at the start
    std::vector<std::string> files;
};

// Reads the LESS variable's words (lessVariable, may be empty) and then args into options.
// The result is an exit status when the run ends here: 0 after --help, 2 on a fault, which
// error then describes.
std::optional<int> readViewOptions(std::string_view lessVariable,
                                   const std::vector<std::string>& args, ViewOptions& options,
                                   std::string& error);

}  // namespace kestrel

#endif
