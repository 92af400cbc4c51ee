// Painting one refresh: every window line is cleared, laid in the type's default attribute, then
// given the regions the parser left for it, in the order they were stored. Rows below the end of
// the text get no regions: what their slots hold belongs to lines shown before.
#pragma once

namespace prismel {

struct EditorEntry;
struct PluginState;

void paintWindow(const PluginState& state, const EditorEntry& entry);

}  // namespace prismel
