// The global record and the steps that set it up and tear it down.
#include "prismel/shell/plugin_state.h"

#include <cstring>

#include "prismel/colorset/color_set.h"
#include "prismel/engine/block_state.h"
#include "prismel/engine/line_parser.h"
#include "prismel/shell/editor_entry.h"

namespace prismel {

namespace {

// Limits on the host's view. Lines stay well below the parser's root block end even with a whole
// window added, columns within the same bound, and a window is never taller or wider than a
// screen could be.
constexpr long long LastLine = RootLastLine - 0x10000;
constexpr long long TallestWindow = 4096;
constexpr long long WidestWindow = 0x8000;
constexpr long long FarthestColumn = RootLastLine;

int held(HostWord value, long long low, long long high) {
  const long long v = static_cast<long long>(value);
  return static_cast<int>(v < low ? low : v > high ? high : v);
}

}  // namespace

PluginState pluginState = {
    nullptr, nullptr, nullptr, StartingSettings, 0, 0, nullptr, {}, {}, 0, 0, nullptr, {}, -1,
};

int hostControl(int command, void* param) {
  const HostStartupInfo* startup = pluginState.startup;
  if (!startup || !startup->editorControl) return 0;
  return startup->editorControl(pluginState.editorHandle, command, param);
}

int addHostColor(int line, int firstColumn, int lastColumn, int attribute) {
  return ColorSender(pluginState).send(line, firstColumn, lastColumn, attribute);
}

void releaseState(PluginState& state) {
  if (state.colorSet) freeAllTypeSettings(state.colorSet);
  if (state.editors) destroyRing(state.editors);
  state.editors = nullptr;
  releaseSpareBlockStates();
  delete state.colorSet;
  state.colorSet = nullptr;
  state.current = nullptr;
  state.lastEditorId = -1;
}

void buildColorSetPath(PluginState& state, const char* modulePath) {
  const char fileName[] = "colorset.hrc";
  const size_t length = modulePath ? strnlen(modulePath, sizeof(HostStartupInfo::modulePath)) : 0;
  size_t directory = 0;  // bytes up to and including the last separator
  for (size_t i = 0; i < length; ++i)
    if (modulePath[i] == '\\' || modulePath[i] == '/') directory = i + 1;
  if (directory) std::memcpy(state.colorSetPath, modulePath, directory);
  std::memcpy(state.colorSetPath + directory, fileName, sizeof(fileName));
}

void takeView(PluginState& state) {
  const EditorView& view = state.view;
  state.window.topLine = held(view.topLine, 0, LastLine);
  state.window.windowHeight = held(view.windowHeight, 0, TallestWindow);
  state.window.windowWidth = held(view.windowWidth, 0, WidestWindow);
  state.window.leftColumn = held(view.leftColumn, 0, FarthestColumn);
  state.cursorLine = held(view.cursorLine, -1, LastLine + TallestWindow);
  state.cursorColumn = held(view.cursorColumn, -1, FarthestColumn);
}

}  // namespace prismel
