// The restart line keeps a refresh cheap: after a small scroll the parser resumes where the cached
// blocks are known, after a jump it starts at most backparse lines above the window.
#include "prismel/shell/refresh.h"

#include "prismel/colorset/color_set.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/window_parse.h"
#include "prismel/shell/editor_entry.h"
#include "prismel/shell/line_source.h"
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

namespace {

int hostLine(int line, const char** text, int* length) {
  return readHostLine(line, LongestLine + 1, text, length);
}

}  // namespace

void parseEntryWindow(PluginState& state, EditorEntry& entry) {
  const int top = state.window.topLine;
  const int height = state.window.windowHeight;
  const int backparse = entry.settings->backparse;
  int from = restartLine(entry.lastTopLine, top, backparse);
  entry.lastTopLine = top;
  const int32_t links = state.colorSet ? state.colorSet->linkCount : 0;
  // The window starts where the last parse ended, and the lines it would parse again above the
  // window are as that parse read them: the cache holds the state at the top already.
  if (from < top && entry.resume.unchanged(from, top, links, &hostLine)) from = top;
  // The lines a refresh that moves straight down to the window's end would restart over: not
  // above this window's top (the restart line is never above the previous top), nor more than
  // backparse lines above its end.
  const long long keepFrom = static_cast<long long>(top) + height - (backparse > 0 ? backparse : 0);
  entry.resume.begin(keepFrom > top ? static_cast<int>(keepFrom) : top, links);
  // One slot per window row, so that a tall window is painted whole; the table only grows, and
  // the clamp on the window's height bounds it.
  if (entry.regions && height > entry.regions->lineCount) {
    entry.regions = entry.parser->createRegionTable(height);
    entry.parsedEnd = 0;
  }
  parseWindowKeepingCacheBounded(*entry.parser, &entry.trimmedBefore, from, top, height, backparse);
  // The parse stops at the first line the host does not have; window rows from there on were not
  // parsed, and their table slots still hold the regions of the lines they showed before.
  entry.parsedEnd = entry.parser->line;
  // A parse that stopped short of the window's end (the text ended there) is not resumed.
  if (static_cast<long long>(entry.parsedEnd) == static_cast<long long>(top) + height)
    entry.resume.finish(entry.parsedEnd);
}

}  // namespace prismel
