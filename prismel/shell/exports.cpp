// The five exports the host calls: start-up, the editor events and shut-down.
#include "prismel/colorset/color_set.h"
#include "prismel/host.h"
#include "prismel/shell/brackets.h"
#include "prismel/shell/choose_type.h"
#include "prismel/shell/editor_entry.h"
#include "prismel/shell/line_source.h"
#include "prismel/shell/plugin_state.h"
#include "prismel/shell/refresh.h"
#include "prismel/shell/type_settings.h"
#include "prismel/shell/window_paint.h"

using namespace prismel;

namespace {

// Event 3: the editor whose id param points at goes away. Its entry, if any, is dropped.
void closeEditor(void* param) {
  pluginState.lastEditorId = -1;
  if (!param || !pluginState.editors) return;
  const HostWord editorId = *static_cast<const HostWord*>(param);
  EditorEntry* entry = findEntry(pluginState.editors, editorId);
  if (!entry) return;
  if (entry == pluginState.current) pluginState.current = nullptr;
  removeEntry(pluginState.editors, editorId);
}

// The entry of the editor in view, created at its first refresh when a type fits its file.
EditorEntry* entryInView() {
  PluginState& state = pluginState;
  const HostWord editorId = state.view.editorId;
  if (editorId == state.lastEditorId && state.current) return state.current;
  state.current = findEntry(state.editors, editorId);
  if (!state.current) {
    // The first line is read without the type's cap, which is not known yet.
    const char* text = nullptr;
    int length = 0;
    if (!readHostLine(0, LongestLine, &text, &length)) text = nullptr;
    FileType* type = chooseType(state.colorSet, state.view.fileName, text, length);
    if (type) state.current = createEntry(state.editors, editorId, type);
  }
  if (!state.current) {
    // Nothing to serve: the next refresh, of this editor or any other, looks up afresh.
    state.lastEditorId = -1;
    return nullptr;
  }
  state.lastEditorId = editorId;
  return state.current;
}

// The host calls the exports one at a time; a host that calls one from inside its own callback
// (a refresh, a close, a restart from inside CmdGetLine) would free what the call in progress is
// using. Such a nested call is refused: result 0, nothing changed.
int eventInProgress = 0;

class EventScope {
 public:
  EventScope() { eventInProgress = 1; }
  ~EventScope() { eventInProgress = 0; }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
};

}  // namespace

extern "C" {

int SetStartupInfo(const HostStartupInfo* info) {
  if (eventInProgress) return 0;
  PluginState& state = pluginState;
  state.startup = info;
  releaseState(state);
  buildColorSetPath(state, info ? info->modulePath : nullptr);
  if (!info) {
    state.colorSetUnusable = 1;
    return 0;
  }
  state.colorSet = new ColorSet(state.colorSetPath, nullptr);
  state.colorSetUnusable = state.colorSet->isLoaded() ? 0 : 1;
  readAllTypeSettings(state.colorSet, &state.defaults);
  state.editors = createRing();
  return 0;
}

int OpenPlugin(void) { return 0; }

int ClosePlugin(void) { return 0; }

int ProcessEditorEvent(void* editorHandle, int event, void* param) {
  if (eventInProgress) return 0;
  const EventScope scope;
  PluginState& state = pluginState;
  state.editorHandle = editorHandle;
  if (event == EventClose) {
    closeEditor(param);
    return 0;
  }
  if (event == EventIgnored || state.colorSetUnusable || !state.colorSet || !state.editors)
    return 0;
  state.view = EditorView{};
  hostControl(CmdGetView, &state.view);
  takeView(state);
  EditorEntry* entry = entryInView();
  if (!entry || !entry->type) return 0;
  state.lineLengthCap = entry->lineLengthCap;
  parseEntryWindow(state, *entry);
  paintWindow(state, *entry);
  paintBrackets(state, *entry);
  return 1;
}

int ExitKESTREL(void) {
  if (eventInProgress) return 0;
  releaseState(pluginState);
  pluginState.startup = nullptr;
  return 0;
}

}  // extern "C"
