// The plug-in's one global record: everything that lives between two calls of the exports. The
// host calls the exports one at a time on one thread, so nothing here is locked.
#pragma once

#include "prismel/host.h"
#include "prismel/shell/type_settings.h"

namespace prismel {

class ColorSet;
struct EditorEntry;

// The view after the host's values were made safe to compute with: no negative or absurd sizes,
// no line or column whose sums could overflow.
struct WindowGeometry {
  int topLine;
  int windowHeight;
  int windowWidth;
  int leftColumn;
};

struct PluginState {
  ColorSet* colorSet;              // owned, or null
  EditorEntry* editors;            // owned sentinel of the ring, or null
  EditorEntry* current;            // borrowed: the entry being served
  TypeSettings defaults;           // settings of the type named "default"
  int colorSetUnusable;            // 1 when the colour set did not load
  int lineLengthCap;               // the cap of the entry being served
  const HostStartupInfo* startup;  // borrowed
  EditorView view;                 // as the host filled it at this refresh
  WindowGeometry window;           // the view's window, made safe
  int cursorLine;
  int cursorColumn;    // the bracket step moves it
  void* editorHandle;  // first argument of the event in progress
  char colorSetPath[sizeof(HostStartupInfo::modulePath) + sizeof("colorset.hrc")];
  HostWord lastEditorId;  // -1: the next refresh looks its entry up afresh
};

extern PluginState pluginState;

// Sends one command to the host for the event in progress; 0 when there is no host.
int hostControl(int command, void* param);

// Colour requests of one paint: the host's callback and editor are looked up once (a window
// paint sends five or six requests a line). Nothing is sent when there is no host.
class ColorSender {
 public:
  explicit ColorSender(const PluginState& state)
      : control_(state.startup ? state.startup->editorControl : nullptr),
        editor_(state.editorHandle) {}
  // Asks the host to colour columns first to last (inclusive) of a line; first -1 clears it.
  int send(int line, int firstColumn, int lastColumn, int attribute) {
    if (!control_) return 0;
    request_.lineNumber = line;
    request_.startColumn = firstColumn;
    request_.endColumn = lastColumn;
    request_.attribute = attribute;
    return control_(editor_, CmdAddColor, &request_);
  }

 private:
  EditorControl control_;
  void* editor_;
  ColorRequest request_ = {};
};

// One colour request for the event in progress (see ColorSender::send).
int addHostColor(int line, int firstColumn, int lastColumn, int attribute);

// Frees every type's settings, every editor entry with the sentinel, then the colour set; leaves
// no entry current and makes the next refresh look its entry up afresh.
void releaseState(PluginState& state);

// The module's directory (as far as its last '\\' or '/') followed by "colorset.hrc". The module
// path is read up to its NUL or its 260th byte, whichever comes first.
void buildColorSetPath(PluginState& state, const char* modulePath);

// Copies the host's view into state.window, state.cursorLine and state.cursorColumn, held to
// ranges in which the plug-in's sums cannot overflow.
void takeView(PluginState& state);

}  // namespace prismel
