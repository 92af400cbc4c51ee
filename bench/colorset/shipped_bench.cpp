// The shipped colour set: loading it whole with every type loaded (what prismel-check does),
// and the time from SetStartupInfo to the first painted window of a C file (what a user waits
// for when the editor opens one), through the plug-in's exports like a host.
//
//   shipped_colorset_bench [LIBDIR]   (LIBDIR: prismel.so with colorset.hrc and hrc/ beside it;
//                                      default the build's lib/)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/colorset/plugin_exports.h"
#include "prismel/colorset/color_set.h"
#include "prismel/host.h"

namespace {

double nowMs() {
  timespec t = {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A C file of a window's height and a bit more.
std::vector<std::string> cFile() {
  std::vector<std::string> lines = {"/* ring.c: a ring buffer. */", "#include <stddef.h>",
                                    "#include \"ring.h\"", "#define RING_SIZE 4096", ""};
  for (int i = 0; i < 20; ++i) {
    lines.push_back("size_t ring_read" + std::to_string(i) + "(struct ring *r, void *out, size_t n)");
    lines.push_back("{");
    lines.push_back("    size_t avail = (r->head - r->tail) & (RING_SIZE - 1);  // bytes held");
    lines.push_back("    return n < avail ? n : avail;");
    lines.push_back("}");
  }
  return lines;
}

struct Host {
  std::vector<std::string> lines;
  EditorView view = {};
  long long colorRequests = 0;
};

int control(void* handle, int command, void* param) {
  auto* host = static_cast<Host*>(handle);
  switch (command) {
    case CmdGetLine:
      return benchcolorset::answerLine(host->lines, param);
    case CmdGetView:
      *static_cast<EditorView*>(param) = host->view;
      return 1;
    case CmdAddColor:
      ++host->colorRequests;
      return 1;
    default:
      return 0;
  }
}

constexpr int Rounds = 20;  // each figure is the best of this many rounds: the machine is shared

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : PROJECT_BINARY_DIR "/lib";
  const std::string main = dir + "/colorset.hrc";

  double wholeMs = 1e300;
  int types = 0;
  for (int round = 0; round < Rounds; ++round) {
    const double t0 = nowMs();
    prismel::ColorSet set(main.c_str(), nullptr);
    if (!set.isLoaded()) {
      std::fprintf(stderr, "shipped_colorset_bench: %s did not load\n", main.c_str());
      return 1;
    }
    types = 0;
    for (prismel::FileType* t = set.nextType(nullptr); t != nullptr; t = set.nextType(t)) {
      set.loadType(t);
      ++types;
    }
    wholeMs = std::min(wholeMs, nowMs() - t0);
  }

  const std::string module = dir + "/prismel.so";
  benchcolorset::PluginExports plugin;
  if (!benchcolorset::loadPluginExports(module, "shipped_colorset_bench", &plugin)) return 1;
  Host host;
  host.lines = cFile();
  host.view.fileName = "ring.c";
  host.view.windowWidth = 120;
  host.view.windowHeight = 50;
  host.view.cursorLine = -1;
  HostStartupInfo info = {};
  std::strncpy(info.modulePath, module.c_str(), sizeof info.modulePath - 1);
  info.editorControl = &control;

  double firstPaintMs = 1e300;
  for (int round = 0; round < Rounds; ++round) {
    host.colorRequests = 0;
    const double t0 = nowMs();
    plugin.setStartupInfo(&info);
    host.view.editorId = round + 1;
    const int painted = plugin.processEditorEvent(&host, 2, nullptr);
    firstPaintMs = std::min(firstPaintMs, nowMs() - t0);
    if (!painted || host.colorRequests == 0) {
      std::fprintf(stderr, "shipped_colorset_bench: the C file was not painted\n");
      return 1;
    }
    plugin.exitKestrel();
  }
  std::printf("shipped colour set %s: %d types\n", main.c_str(), types);
  std::printf("best of %d rounds, wall-clock time\n", Rounds);
  std::printf("whole set, every type loaded:          %7.2f ms\n", wholeMs);
  std::printf("SetStartupInfo to first painted C window: %5.2f ms (goal: under 5 ms)\n", firstPaintMs);
  return 0;
}
