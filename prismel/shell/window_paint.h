// Painting one refresh: every window line is cleared, laid in the type's default attribute, then
// given the regions the parser left for it, in the order they were stored.
#pragma once

namespace prismel {

struct EditorEntry;
struct PluginState;

void paintWindow(const PluginState& state, const EditorEntry& entry);

}  // namespace prismel
