// Drives prismel.so through its exports, as a host does, over a generated C file of a million
// lines with a 50-line, 120-column window, and prints what refreshes cost.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/colorset/plugin_exports.h"
#include "c_source.h"
#include "prismel/host.h"

namespace {

// The machine may be busy with other work: time is the CPU time of this thread, which is what
// the host's thread spends inside the plug-in.
double threadMicroseconds() {
  // Seconds and nanoseconds are both brought to microseconds: 2 s and 500,000 ns give 2,000,500.
  timespec now = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The state behind the handle: refresh passes its address to processEditorEvent, and control casts
// the handle back to this type. The lines are borrowed, so the vector has to outlive every
// refresh.
struct Host {
  const std::vector<std::string>* lines = nullptr;
  EditorView view = {};
  long long colorRequests = 0;
};

// Answers the plug-in's calls during a refresh: 1 for a view or a colour, 0 for a command not
// handled here. Colours are counted and not stored, so the timings hold next to no drawing cost of
// the host.
int control(void* handle, int command, void* param) {
  auto* host = static_cast<Host*>(handle);
  switch (command) {
    case CmdGetLine:
      return benchcolorset::answerLine(*host->lines, param);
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

// This is a high-water mark that never falls, so a baseline has to be read before the work it is
// compared with. Linux gives it in kilobytes.
long peakKilobytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void usage() {
  std::puts(
      "usage: plugin_bench [--module FILE] [--colorset-dir DIR] [--lines N]\n"
      "  --module FILE        the plug-in to load (default: the build's lib/prismel.so)\n"
      "  --colorset-dir DIR   folder whose colorset.hrc is used (default: the module's folder)\n"
      "  --lines N            lines of generated C source (default: 1000000)");
}

}  // namespace

int main(int argc, char** argv) {
  std::string module = std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so";
  std::string colorsetDir;
  size_t lineCount = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested before the check for a value, so that --help also works as the last argument.
    if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "plugin_bench: %s needs a value\n", arg.c_str());
      return 2;
    }
    if (arg == "--module") module = argv[++i];
    else if (arg == "--colorset-dir") colorsetDir = argv[++i];
    else if (arg == "--lines") lineCount = std::strtoul(argv[++i], nullptr, 10);
    else {
      std::fprintf(stderr, "plugin_bench: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  // Text that is no number parses as 0 and is refused here too. The limit also gives the paging
  // run at least 11,999 pages, enough for the two separate thousands averaged below.
  if (lineCount < 600000) {
    std::fprintf(stderr, "plugin_bench: --lines must be at least 600000 (the jump goes to 500000)\n");
    return 2;
  }

  const std::vector<std::string> lines = pluginbench::generateCSource(lineCount);
  size_t bytes = 0;
  // The extra byte per line stands for its line end.
  for (const std::string& line : lines) bytes += line.size() + 1;
  // Read once the source is in memory and before the plug-in is loaded, so the source counts
  // towards the baseline.
  const long baseKilobytes = peakKilobytes();

  benchcolorset::PluginExports plugin;
  if (!benchcolorset::loadPluginExports(module, "plugin_bench", &plugin)) return 1;

  HostStartupInfo info = {};
  // With --colorset-dir only the path told to the plug-in changes; the library loaded is still the
  // one from --module.
  const std::string modulePath = colorsetDir.empty() ? module : colorsetDir + "/prismel.so";
  // The copy stops one byte short, and the zeroed struct supplies the terminator even when a long
  // path is cut.
  std::strncpy(info.modulePath, modulePath.c_str(), sizeof info.modulePath - 1);
  info.editorControl = &control;
  const double startupBegin = threadMicroseconds();
  plugin.setStartupInfo(&info);
  const double startupMs = (threadMicroseconds() - startupBegin) / 1e3;

  Host host;
  host.lines = &lines;
  host.view.fileName = "bench.c";
  host.view.windowWidth = 120;
  host.view.windowHeight = 50;
  host.view.cursorLine = -1;
  // Moves the window, then times one event; the view has to be set first because control hands it
  // out during the call. Gives microseconds, or -1 when the plug-in returns 0.
  auto refresh = [&](HostWord editorId, HostWord top) {
    host.view.editorId = editorId;
    host.view.topLine = top;
    const double begin = threadMicroseconds();
    const int result = plugin.processEditorEvent(&host, 2, nullptr);
    const double us = threadMicroseconds() - begin;
    return result ? us : -1.0;
  };

  if (refresh(1, 1000) < 0) {
    std::fprintf(stderr, "plugin_bench: no type of the colour set beside %s fits bench.c\n", modulePath.c_str());
    return 1;
  }

  // Unchanged top line.
  const int repeats = 2000;
  double total = 0;
  // Taken after the first refresh, so that its requests stay out of the average.
  const long long requestsBefore = host.colorRequests;
  for (int i = 0; i < repeats; ++i) total += refresh(1, 1000);
  const double unchangedUs = total / repeats;
  const double requestsPerRefresh = static_cast<double>(host.colorRequests - requestsBefore) / repeats;

  // Scrolling down a line at a time, then a page at a time from a fresh editor.
  const int lineSteps = 20000;
  total = 0;
  // Opens editor 2 at the top without adding to the total, so the mean covers scrolling steps
  // only.
  refresh(2, 0);
  for (int top = 1; top <= lineSteps; ++top) total += refresh(2, top);
  const double lineScrollUs = total / lineSteps;

  // The block cache grows with every block met above the window, so compare the first and the
  // last thousand pages too.
  total = 0;
  int pages = 0;
  double worstPageUs = 0;
  std::vector<double> pageTimes;
  refresh(3, 0);
  // Stops at the last full window: 1,000,000 lines give tops 50 to 999,950, which is 19,999 pages.
  for (size_t top = 50; top + 50 <= lines.size(); top += 50, ++pages) {
    const double us = refresh(3, static_cast<HostWord>(top));
    worstPageUs = std::max(worstPageUs, us);
    pageTimes.push_back(us);
    total += us;
  }
  // The range must not be empty, since the sum is divided by its length.
  auto meanOf = [](auto first, auto last) {
    double sum = 0;
    for (auto i = first; i != last; ++i) sum += *i;
    return sum / static_cast<double>(last - first);
  };
  const double firstPagesUs = meanOf(pageTimes.begin(), pageTimes.begin() + 1000);
  const double lastPagesUs = meanOf(pageTimes.end() - 1000, pageTimes.end());
  const double pageUs = total / pages;
  // The total is in microseconds: 30,000,000 bytes in 2,000,000 us make 15 MB/s.
  const double pagingMBps = static_cast<double>(bytes) / (total / 1e6) / 1e6;

  // A jump from the top to the middle, each time with a fresh editor.
  std::vector<double> jumps;
  for (int k = 0; k < 15; ++k) {
    refresh(100 + k, 0);
    jumps.push_back(refresh(100 + k, 500000));
  }
  // Sorting puts the median of the 15 at index 7 and the worst at the end.
  std::sort(jumps.begin(), jumps.end());

  const long peak = peakKilobytes();
  plugin.exitKestrel();

  std::printf("source: %zu lines, %.1f MB of generated C; window 50 x 120; colour set %s\n", lines.size(),
              static_cast<double>(bytes) / 1e6, modulePath.c_str());
  std::printf("start-up (SetStartupInfo)                 %10.1f ms\n", startupMs);
  std::printf("refresh, unchanged top line               %10.1f us  (%.0f colour requests each)\n", unchangedUs,
              requestsPerRefresh);
  std::printf("refresh, scrolling down 1 line            %10.1f us  (mean of %d)\n", lineScrollUs, lineSteps);
  std::printf("refresh, scrolling down 1 page (50 lines) %10.1f us  (mean of %d, worst %.1f us)\n", pageUs, pages,
              worstPageUs);
  std::printf("  first 1000 pages / last 1000 pages       %10.1f us / %.1f us\n", firstPagesUs, lastPagesUs);
  std::printf("refresh after a jump from 0 to 500000     %10.1f us  (median of %zu, worst %.1f us)\n",
              jumps[jumps.size() / 2], jumps.size(), jumps.back());
  std::printf("paging through the whole file             %10.1f MB/s\n", pagingMBps);
  // Kilobytes are divided by 1024 here, whereas the source size above counts 1,000,000 bytes to
  // the MB.
  std::printf("peak memory                               %10.1f MB  (%.1f MB before the plug-in started)\n",
              static_cast<double>(peak) / 1024, static_cast<double>(baseKilobytes) / 1024);
  return 0;
}
