// The bracket at (or just left of) the cursor and its partner, painted after the window in the
// type's bracket colour. The search counts brackets on the raw text, in strings and comments too.
#pragma once

namespace prismel {

struct EditorEntry;
struct PluginState;

// The four pairs: pair k opens at 2k and closes at 2k+1; bit k of brtype enables it.
constexpr char BracketPairs[] = "()[]{}<>";

// Sends only CmdAddColor requests; moves state.cursorColumn onto the bracket it found.
void paintBrackets(PluginState& state, const EditorEntry& entry);

}  // namespace prismel
