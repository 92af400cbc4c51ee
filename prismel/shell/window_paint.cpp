// The window paint. Regions are sent in the order the parser stored them, so the host shows a
// block's background first and the constructs inside it over it.
#include "prismel/shell/window_paint.h"

#include "prismel/engine/region_table.h"
#include "prismel/shell/color_attribute.h"
#include "prismel/shell/editor_entry.h"
#include "prismel/shell/plugin_state.h"
#include "prismel/shell/type_settings.h"

namespace prismel {

void paintWindow(const PluginState& state, const EditorEntry& entry) {
  const TypeSettings& settings = *entry.settings;
  const WindowGeometry& window = state.window;
  const int d = defaultAttribute(settings.color);
  const int rightEdge = window.leftColumn + window.windowWidth - 1;
  const bool regionsOffCursorLine = settings.row != 0 && settings.useht == 0;
  const RegionTable* table = entry.regions;
  ColorSender colors(state);
  for (int i = 0; i < window.windowHeight; ++i) {
    const int line = window.topLine + i;
    colors.send(line, -1, 0, 0);
    if (d != 0) colors.send(line, 0, rightEdge, d);
    if (regionsOffCursorLine && line == state.cursorLine) continue;
    if (line >= entry.parsedEnd) continue;
    const long long slot = static_cast<long long>(line) - (table ? table->firstLine : 0);
    if (!table || slot < 0 || slot >= table->lineCount) continue;
    for (const Region* r = table->regions(static_cast<int>(slot)); r; r = r->next) {
      const bool continues = (r->end & RegionContinues) != 0;
      const int end = continues && settings.fullback ? rightEdge : (r->end & RegionEndMask) - 1;
      colors.send(line, r->start, end, attributeOver(r->color, d));
    }
  }
}

}  // namespace prismel
