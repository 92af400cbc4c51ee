// The restart line keeps a refresh cheap: after a small scroll the parser resumes where the cached
// blocks are known, after a jump it starts at most backparse lines above the window.
#include "prismel/shell/refresh.h"

#include "prismel/engine/block_cache.h"
#include "prismel/engine/line_parser.h"
#include "prismel/shell/editor_entry.h"
#include "prismel/shell/plugin_state.h"
#include "prismel/shell/type_settings.h"

namespace prismel {

int restartLine(int lastTopLine, int topLine, int backparse) {
  int from = lastTopLine < topLine ? lastTopLine : topLine;
  // A negative backparse would put the restart below the window's top and leave its first lines
  // unparsed; it counts as 0.
  if (backparse < 0) backparse = 0;
  if (topLine - from > backparse) from = topLine - backparse;
  return from;
}

void parseEntryWindow(PluginState& state, EditorEntry& entry) {
  const int top = state.window.topLine;
  const int height = state.window.windowHeight;
  const int from = restartLine(entry.lastTopLine, top, entry.settings->backparse);
  entry.lastTopLine = top;
  // One slot per window row, so that a tall window is painted whole; the table only grows, and
  // the clamp on the window's height bounds it.
  if (entry.regions && height > entry.regions->lineCount) {
    entry.regions = entry.parser->createRegionTable(height);
    entry.parsedEnd = 0;
  }
  parseWindowKeepingCacheBounded(*entry.parser, &entry.trimmedBefore, from, top, height,
                                 entry.settings->backparse);
  // The parse stops at the first line the host does not have; window rows from there on were not
  // parsed, and their table slots still hold the regions of the lines they showed before.
  entry.parsedEnd = entry.parser->line;
}

}  // namespace prismel
