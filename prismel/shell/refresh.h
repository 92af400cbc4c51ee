// The parse of one refresh: where to restart above the window, and the parser run over it.
#pragma once

namespace prismel {

struct EditorEntry;
struct PluginState;

// The line to restart parsing at: the smaller of the previous and the current top line, but no
// more than `backparse` lines above the current one (and never below it).
int restartLine(int lastTopLine, int topLine, int backparse);

// Chooses the restart line, remembers the top line and has the entry's parser parse the window.
void parseEntryWindow(PluginState& state, EditorEntry& entry);

}  // namespace prismel
