// The colour sets and texts that once had no bound, each driven through the plug-in's
// exports as a host drives them: processor time of start-up and of the refreshes, and the peak
// resident memory of the process. One case per run, so that the peak belongs to that case; the
// same source builds against any version of the module.
//
//   bounds_bench CASE [--module FILE] [--dir DIR]
//   CASE: fanout, keywords-reversed, keywords-sorted, schemes, pattern, quotes, makefile,
//         budget
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/colorset/plugin_exports.h"
#include "prismel/host.h"

namespace fs = std::filesystem;

namespace {

double cpuSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// ru_maxrss is in KiB on Linux, hence the division. It is a high-water mark that never falls, so
// the difference of two calls shows only growth above the earlier peak.
long peakMegabytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

struct Host {
  std::string fileName;  // picks the type
  std::vector<std::string> lines;
  EditorView view = {};
};

// Answers the plug-in's requests from the Host behind the handle. Commands other than the two
// handled here get 1 and leave param alone.
int control(void* handle, int command, void* param) {
  auto* host = static_cast<Host*>(handle);
  if (command == CmdGetLine) return benchcolorset::answerLine(host->lines, param);
  if (command == CmdGetView) *static_cast<EditorView*>(param) = host->view;
  return 1;
}

// The temporary stream closes at the end of the statement, so the text is flushed before the
// plug-in reads the file.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What one case writes and shows: the colour set's folder is filled, the text is in host.lines,
// and host.fileName picks the type.
struct Case {
  const char* name;
  const char* what;
  // Runs before the memory baseline and the clock are read, so building the files and the text is
  // not counted as start-up.
  std::function<void(const fs::path& dir, Host& host)> prepare;
  bool scroll;  // refresh window after window down the whole text (as `kestrel cat` does)
};

std::string typeOf(const std::string& ext, const std::string& scheme) {
  return "<type name=\"t\" exts=\"/\\." + ext + "$/\"><scheme value=\"" + scheme +
         "\"/><params maxlinelen=\"32767\"/></type>\n";
}

// A colour set of one type whose start scheme (named like the extension) holds `rules`; `before`
// goes ahead of it (schemes its blocks name). The host shows a file of that type.
void oneSchemeSet(const fs::path& dir, Host& host, const std::string& ext, const std::string& rules,
                  const std::string& before = "") {
  write(dir / "colorset.hrc", "<Prismel>\n" + typeOf(ext, ext) + before + "<scheme name=\"" + ext + "\">" +
                                  rules + "</scheme></Prismel>\n");
  host.fileName = "a." + ext;
}

std::vector<std::string> keywordLines(bool reversed) {
  std::vector<std::string> words;
  // The number is padded to five digits so that text order equals numeric order: kw00001 to
  // kw32767 is sorted, and the reversed list is exactly its opposite.
  for (int i = 0; i < 32767; ++i) {
    char w[16];
    std::snprintf(w, sizeof w, "kw%05d", reversed ? 32767 - i : i + 1);
    words.push_back(w);
  }
  return words;
}

void keywords(const fs::path& dir, Host& host, bool reversed) {
  std::string set = "<Prismel>\n" + typeOf("kw", "kw") + "<scheme name=\"kw\"><keywords color=\"4\">\n";
  for (const std::string& w : keywordLines(reversed)) set += "<word name=\"" + w + "\"/>\n";
  write(dir / "colorset.hrc", set + "</keywords></scheme></Prismel>\n");
  host.fileName = "a.kw";
  // Shows the first, a middle and the last keyword, with one word, x, that is not in the table.
  host.lines.assign(100, "kw00001 kw12345 x kw32767");
}

const Case cases[] = {
    {"fanout", "11 files, each including the next 4 times: start-up",
     [](const fs::path& dir, Host& host) {
       // Following every include would read f1 4 times, f2 16 times and f10 4^10 = 1,048,576
       // times. f10 includes nothing, which ends the chain.
       for (int i = 0; i < 11; ++i) {
         std::string text = "<scheme name=\"s" + std::to_string(i) + "\"/>\n";
         if (i < 10)
           for (int k = 0; k < 4; ++k) text += "<include name=\"f" + std::to_string(i + 1) + ".hrc\"/>\n";
         write(dir / ("f" + std::to_string(i) + ".hrc"), text);
       }
       write(dir / "colorset.hrc", "<Prismel>" + typeOf("x", "s0") + "<include name=\"f0.hrc\"/></Prismel>\n");
       host.fileName = "a.x";
       host.lines.assign(10, "x");
     },
     false},
    {"keywords-reversed", "32,767 keywords in reverse order: start-up and first refresh",
     [](const fs::path& dir, Host& host) { keywords(dir, host, true); }, false},
    {"keywords-sorted", "32,767 keywords in order: start-up and first refresh",
     [](const fs::path& dir, Host& host) { keywords(dir, host, false); }, false},
    {"schemes", "10,000 schemes, each with a block naming another: start-up and first refresh",
     [](const fs::path& dir, Host& host) {
       std::string set = "<Prismel>\n" + typeOf("s", "s9999");
       // 7919 shares no factor with 10000, so each scheme is named by exactly one block. s1 names
       // s7919, the start scheme s9999 names s2081, and s0 names itself.
       for (int i = 0; i < 10000; ++i)
         set += "<scheme name=\"s" + std::to_string(i) + "\"><block start=\"/\\(/\" end=\"/\\)/\" scheme=\"s" +
                std::to_string((i * 7919) % 10000) + "\"/><regexp start=\"/(\\d+)/\" color0=\"3\"/></scheme>\n";
       write(dir / "colorset.hrc", set + "</Prismel>\n");
       host.fileName = "a.s";
       host.lines.assign(100, "(1 (2) 3)");
     },
     false},
    {"pattern", "one pattern of 10 MB: start-up and first refresh",
     [](const fs::path& dir, Host& host) {
       // 10 << 20 is 10,485,760 letters. The four-letter lines are far too short to match, so the
       // case is about handling the pattern itself.
       oneSchemeSet(dir, host, "p", "<regexp start=\"/" + std::string(10 << 20, 'a') + "/\" color0=\"3\"/>");
       host.lines.assign(100, "aaaa");
     },
     false},
    {"quotes", "10 MB of shell, 5 million lines, a quote over every two lines: whole text in windows",
     [](const fs::path& dir, Host& host) {
       oneSchemeSet(dir, host, "sh", "<block start=\"/'/\" end=\"/'/\" scheme=\"str\" color0=\"2\"/>",
                    "<scheme name=\"str\"/>");
       // Reserving up front avoids regrowth, which would briefly hold two buffers and lift the
       // baseline peak, hiding part of the plug-in's own memory.
       host.lines.reserve(5000000);
       // Each line is a single quote, so one line opens the block and the next closes it. With
       // line ends, 5 million such lines make 10 MB.
       for (int i = 0; i < 5000000; ++i) host.lines.push_back("'");
     },
     true},
    {"makefile", "4 MB Makefile, lines of 255 nested $( closed on the next line: whole text in windows",
     [](const fs::path& dir, Host& host) {
       oneSchemeSet(dir, host, "mk", "<block start=\"/\\$\\(/\" end=\"/\\)/\" scheme=\"mk\" color0=\"3\"/>");
       std::string open, close;
       // 255 pairs take 510 characters, and 29,490 letters v fill the line to 30,000, below the
       // maxlinelen of 32767 that typeOf writes. 70 pairs of lines give 4.2 million characters.
       for (int i = 0; i < 255; ++i) open += "$(";
       close.assign(255, ')');
       open += std::string(30000 - open.size(), 'v');
       close += std::string(30000 - close.size(), 'w');
       for (int i = 0; i < 70; ++i) {
         host.lines.push_back(open);
         host.lines.push_back(close);
       }
     },
     true},
    {"budget", "(a*a*a*a*a*a*a*a*b) on a line of 8,000 a: first refresh",
     [](const fs::path& dir, Host& host) {
       // No b is on the line, so the pattern cannot match; a backtracking matcher would try a vast
       // number of ways to share the letters among the eight stars.
       oneSchemeSet(dir, host, "b", "<regexp start=\"/(a*a*a*a*a*a*a*a*b)/\" color0=\"3\"/>");
       host.lines.assign(1, std::string(8000, 'a'));
     },
     false},
};

int usage(FILE* out) {
  std::fprintf(out, "usage: bounds_bench CASE [--module FILE] [--dir DIR]\ncases:\n");
  for (const Case& c : cases) std::fprintf(out, "  %-18s %s\n", c.name, c.what);
  // The result serves as the exit status: 0 when help was asked for, 2 when the arguments were
  // wrong.
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string module = std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so";
  fs::path dir;
  const Case* chosen = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(stdout);
    if (arg == "--module" && i + 1 < argc) {
      module = argv[++i];
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      for (const Case& c : cases)
        if (arg == c.name) chosen = &c;
      if (!chosen) {
        std::fprintf(stderr, "bounds_bench: unknown argument %s\n", arg.c_str());
        return usage(stderr);
      }
    }
  }
  if (!chosen) return usage(stderr);
  if (dir.empty()) dir = fs::temp_directory_path() / ("bounds-bench-" + std::string(chosen->name));
  // The folder is emptied here and removed at the end of the run, so --dir must name one whose
  // contents may be lost.
  fs::remove_all(dir);
  fs::create_directories(dir);

  Host host;
  host.view.editorId = 1;
  host.view.windowWidth = 120;
  host.view.windowHeight = 50;
  host.view.cursorLine = -1;
  chosen->prepare(dir, host);
  // Taken only after prepare, which assigns fileName; a pointer fetched earlier could be left
  // dangling.
  host.view.fileName = host.fileName.c_str();
  // Read after the host's text is built and before the module is loaded, so that the text is not
  // charged to the plug-in.
  const long baseMegabytes = peakMegabytes();

  benchcolorset::PluginExports plugin;
  if (!benchcolorset::loadPluginExports(module, "bounds_bench", &plugin)) return 1;
  HostStartupInfo info = {};
  // Names a file in the case's folder, where prepare wrote colorset.hrc, whatever path the module
  // is loaded from. The copy stops one byte short and info starts zeroed, so the path stays
  // terminated.
  std::strncpy(info.modulePath, (dir / "prismel.so").c_str(), sizeof info.modulePath - 1);
  info.editorControl = &control;

  const double begin = cpuSeconds();
  plugin.setStartupInfo(&info);
  const double startup = cpuSeconds() - begin;
  int painted = plugin.processEditorEvent(&host, 2, nullptr);
  const double first = cpuSeconds() - begin - startup;
  if (chosen->scroll) {
    const HostWord height = host.view.windowHeight;
    for (HostWord top = height; top < static_cast<HostWord>(host.lines.size()); top += height) {
      host.view.topLine = top;
      painted &= plugin.processEditorEvent(&host, 2, nullptr);
    }
  }
  const double total = cpuSeconds() - begin;
  const long peak = peakMegabytes();
  plugin.exitKestrel();
  std::printf("%-18s start-up %.3f s, first refresh %.3f s, all %.3f s, plug-in memory %ld MB (peak %ld MB)%s\n",
              chosen->name, startup, first, total, peak - baseMegabytes, peak,
              painted ? "" : ", a refresh painted nothing");
  fs::remove_all(dir);
  return 0;
}
