// Paired-bracket highlighting: find the bracket at the cursor, then its partner within the
// window's lines, forward for an opening bracket, backward for a closing one.
#include "prismel/shell/brackets.h"

#include "prismel/shell/color_attribute.h"
#include "prismel/shell/editor_entry.h"
#include "prismel/shell/line_source.h"
#include "prismel/shell/plugin_state.h"
#include "prismel/shell/type_settings.h"

namespace prismel {

namespace {

struct Bracket {
  int pair;     // 0 to 3, or -1
  int opening;  // 1 for an opening character
};

Bracket bracketAt(const char* text, int length, int column) {
  if (column < 0 || column >= length) return {-1, 0};
  for (int k = 0; k < 4; ++k)
    if (text[column] == BracketPairs[2 * k]) return {k, 1};
  for (int k = 0; k < 4; ++k)
    if (text[column] == BracketPairs[2 * k + 1]) return {k, 0};
  return {-1, 0};
}

// The partner of an opening bracket: the lines from the cursor line to the window's height below.
void searchForward(const PluginState& state, const EditorEntry& entry, char open, char close,
                   int attribute) {
  int depth = 1;
  const long long lastLine = static_cast<long long>(state.cursorLine) + state.window.windowHeight;
  for (long long l = state.cursorLine; l < lastLine; ++l) {
    const char* text;
    int length;
    if (!readHostLine(static_cast<int>(l), entry.lineLengthCap, &text, &length)) return;
    for (int c = l == state.cursorLine ? state.cursorColumn + 1 : 0; c < length; ++c) {
      if (text[c] == close)
        --depth;
      else if (text[c] == open)
        ++depth;
      if (depth == 0) {
        addHostColor(static_cast<int>(l), c, c, attribute);
        return;
      }
    }
  }
}

// The partner of a closing bracket: the lines from the cursor line up to the window's top.
void searchBackward(const PluginState& state, const EditorEntry& entry, char open, char close,
                    int attribute) {
  if (state.cursorLine < state.window.topLine) return;
  int depth = 1;
  for (int l = state.cursorLine; l >= state.window.topLine; --l) {
    const char* text;
    int length;
    if (!readHostLine(l, entry.lineLengthCap, &text, &length)) return;
    for (int c = l == state.cursorLine ? state.cursorColumn - 1 : length - 1; c >= 0; --c) {
      if (text[c] == close)
        ++depth;
      else if (text[c] == open)
        --depth;
      if (depth == 0) {
        addHostColor(l, c, c, attribute);
        return;
      }
    }
  }
}

}  // namespace

void paintBrackets(PluginState& state, const EditorEntry& entry) {
  const TypeSettings& settings = *entry.settings;
  const char* text;
  int length;
  if (!readHostLine(state.cursorLine, entry.lineLengthCap, &text, &length)) return;
  Bracket found = bracketAt(text, length, state.cursorColumn);
  if (found.pair < 0) {
    // Just right of a bracket counts as on it, but never left of column 0.
    if (state.cursorColumn <= 0) return;
    state.cursorColumn -= 1;
    found = bracketAt(text, length, state.cursorColumn);
    if (found.pair < 0) return;
  }
  if (settings.brcolor == 0 || !(settings.brtype & (1 << found.pair))) return;
  const int attribute = attributeOver(settings.brcolor, defaultAttribute(settings.color));
  addHostColor(state.cursorLine, state.cursorColumn, state.cursorColumn, attribute);
  const char open = BracketPairs[2 * found.pair], close = BracketPairs[2 * found.pair + 1];
  if (found.opening)
    searchForward(state, entry, open, close, attribute);
  else
    searchBackward(state, entry, open, close, attribute);
}

}  // namespace prismel
