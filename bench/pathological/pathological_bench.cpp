// Inputs that make highlighters slow, each made in a temporary folder: for every case, the speed
// and peak memory of `kestrel cat --format=ansi`, and the cost of a refresh after a jump into the
// middle of the file with the plug-in driven directly through its exports (as plugin_bench does).
// Every measurement runs in a child process of its own, so that each peak belongs to one case;
// kestrel's peak is also taken on an empty file of the same type, and the memory goal is about
// what the case adds to that ("grown/MB": megabytes grown per megabyte of input).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/colorset/plugin_exports.h"
#include "prismel/host.h"

namespace {

// Writes a case's text in pieces, so that even a 100 MB case never sits in memory here.
class CaseWriter {
 public:
  // A failed open leaves file_ null: ok() then returns false and put does nothing. Mode "wb"
  // creates or empties the file, so constructing a writer and dropping it is enough to make an
  // empty one.
  explicit CaseWriter(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~CaseWriter() {
    // Closing flushes the last buffered bytes, so the file is complete only once the writer has
    // gone out of scope.
    if (file_) std::fclose(file_);
  }
  // The writer owns file_; a copy would close it a second time.
  CaseWriter(const CaseWriter&) = delete;
  CaseWriter& operator=(const CaseWriter&) = delete;
  bool ok() const { return file_ != nullptr; }
  void put(const std::string& s) {
    if (file_) std::fwrite(s.data(), 1, s.size(), file_);
  }
  // text repeated until `bytes` bytes are written (the last copy cut short).
  void repeat(const std::string& text, size_t bytes) {
    // The block holds whole copies of text, at least 64 KiB, so that joining blocks does not break
    // the pattern. text must not be empty, or the loop would never end.
    std::string block;
    while (block.size() < (1u << 16)) block += text;
    while (bytes > 0) {
      // For 400000 bytes of "$(" the block is 65536 bytes: six full blocks make 393216, and the
      // last piece has 6784.
      const size_t n = std::min(bytes, block.size());
      put(block.substr(0, n));
      bytes -= n;
    }
  }
  // Lines made of `unit` repeated to `width` bytes, until `bytes` bytes.
  void lines(const std::string& unit, size_t width, size_t bytes) {
    std::string line;
    while (line.size() < width) line += unit;
    // Cuts the last copy so that the line has exactly width bytes before its newline. "match " at
    // 4000 grows to 667 copies, 4002 bytes, and loses two, ending in "matc". unit must not be
    // empty.
    line.resize(width);
    line += '\n';
    for (size_t done = 0; done < bytes; done += line.size()) put(line);
  }

 private:
  FILE* file_;
};

struct Case {
  const char* name;
  const char* fileName;  // its extension chooses the type
  std::function<void(CaseWriter&, double scale)> make;
  // A probe of the matcher: the case runs with a colour set of one type (".probe") whose only
  // rule is this pattern, beside a copy of the plug-in.
  const char* probeRule = nullptr;
};

// Lines of `width` bytes made of `unit`, the last byte replaced by `last` (so that "$" after a
// run of words never holds), until `bytes` bytes.
void linesEndingIn(CaseWriter& w, const std::string& unit, size_t width, char last, size_t bytes) {
  std::string line;
  while (line.size() < width) line += unit;
  line.resize(width);
  line.back() = last;
  line += '\n';
  for (size_t done = 0; done < bytes; done += line.size()) w.put(line);
}

// At least 1 byte comes back, so that even a tiny scale leaves each case with some of its pattern:
// 2 MB at scale 0.0000001 would be 0.2 and becomes 1.
size_t scaled(double bytes, double scale) {
  const double n = bytes * scale;
  return n < 1 ? 1 : static_cast<size_t>(n);
}

std::vector<Case> cases() {
  constexpr double MB = 1e6;
  return {
      {"JSON: 100,000 [ on one line", "brackets.json",
       [](CaseWriter& w, double s) { w.repeat("[", scaled(100000, s)); w.put("\n"); }},
      {"C: 1,000,000 lines of /*", "openers.c",
       [](CaseWriter& w, double s) { w.lines("/*", 2, scaled(3 * MB, s)); }},
      {"C: one 100 MB line", "long-line.c",
       [](CaseWriter& w, double s) {
         w.repeat("x = f(a, \"s\\n\", 'c') + 0x1F; /* c */ ", scaled(100 * MB, s));
         w.put("\n");
       }},
      {"shell: 10 MB of backslashes", "backslashes.sh",
       [](CaseWriter& w, double s) { w.lines("\\", 1000, scaled(10 * MB, s)); }},
      {"C: 200,000 nested parentheses", "parens.c",
       [](CaseWriter& w, double s) { w.repeat("(", scaled(200000, s)); w.put("\n"); }},
      {"shell: 200,000 nested $(", "parens.sh",
       [](CaseWriter& w, double s) { w.repeat("$(", scaled(400000, s)); w.put("\n"); }},
      {"Python: unterminated \"\"\" of 50 MB", "triple.py",
       [](CaseWriter& w, double s) {
         w.put("x = \"\"\"\n");
         w.lines("text of a string that never ends ", 80, scaled(50 * MB, s));
       }},
      {"shell: here-document that never ends", "heredoc.sh",
       [](CaseWriter& w, double s) {
         w.put("cat <<EOF\n");
         w.lines("$HOME and `date` and ${x} in a document ", 80, scaled(20 * MB, s));
       }},
      {"XML: <x a.a.a.a...", "attrs.xml",
       [](CaseWriter& w, double s) { w.put("<x "); w.lines("a.", 4000, scaled(2 * MB, s)); }},
      {"Python: x = \"\\N{\\N{\\N{...", "names.py",
       [](CaseWriter& w, double s) { w.put("x = \""); w.lines("\\N{", 4000, scaled(2 * MB, s)); }},
      {"shell: case case case ...", "case.sh",
       [](CaseWriter& w, double s) { w.lines("case ", 4000, scaled(2 * MB, s)); }},
      {"Python: match match ...", "match.py",
       [](CaseWriter& w, double s) { w.lines("match ", 4000, scaled(2 * MB, s)); }},
      {"INI: [ [ [ ...", "brackets.ini",
       [](CaseWriter& w, double s) { w.lines("[ ", 4000, scaled(2 * MB, s)); }},
      {"C: 10 MB of \" and \\ on long lines", "quotes.c",
       [](CaseWriter& w, double s) { w.lines("\"\\", 4000, scaled(10 * MB, s)); }},
      {"C: #include < without >", "include.c",
       [](CaseWriter& w, double s) { w.lines("#include <", 4000, scaled(2 * MB, s)); }},
      {"Makefile: 2,000 $( per line", "deep.mk",
       [](CaseWriter& w, double s) { w.lines("$(", 4000, scaled(4 * MB, s)); }},
      {"shell: words of 4,000 letters", "words.sh",
       [](CaseWriter& w, double s) { w.lines("a", 4000, scaled(2 * MB, s)); }},
      {"XML: unterminated <!-- and <![CDATA[", "open.xml",
       [](CaseWriter& w, double s) { w.lines("<!-- <![CDATA[ <a b=\"", 4000, scaled(4 * MB, s)); }},
      // Patterns whose continuation checks rerun the rest of the pattern for every byte given
      // back, on lines of 8,000 bytes where they never match.
      {"probe: (a*a*a*a*a*a*a*a*b)", "stars.probe",
       [](CaseWriter& w, double s) { w.lines("a", 8000, scaled(2 * MB, s)); }, "/(a*a*a*a*a*a*a*a*b)/"},
      {"probe: ((a*)*b)", "nested.probe",
       [](CaseWriter& w, double s) { w.lines("a", 8000, scaled(2 * MB, s)); }, "/((a*)*b)/"},
      {"probe: ((a|a)*b)", "same.probe",
       [](CaseWriter& w, double s) { w.lines("a", 8000, scaled(2 * MB, s)); }, "/((a|a)*b)/"},
      {"probe: ((a|aa)*b)", "overlap.probe",
       [](CaseWriter& w, double s) { w.lines("a", 8000, scaled(2 * MB, s)); }, "/((a|aa)*b)/"},
      {"probe: ((\\w+\\s?)*$) on words", "words.probe",
       [](CaseWriter& w, double s) { linesEndingIn(w, "word ", 8000, '.', scaled(2 * MB, s)); },
       "/((\\w+\\s?)*$)/"},
      {"probe: ((a?(a?(a?)?)?)*b)", "optional.probe",
       [](CaseWriter& w, double s) { w.lines("a", 8000, scaled(2 * MB, s)); }, "/((a?(a?(a?)?)?)*b)/"},
  };
}

// The monotonic clock is not moved by changes to the system time. Wall time is needed for kestrel,
// as its work happens in another process.
double wallSeconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU time of the calling thread alone: waiting and other programs' load do not count, and neither
// would work done on another thread.
double threadMilliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark that never falls, so a second case
// measured in the same process would inherit the first one's peak.
long peakKilobytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// ok is true only for a normal exit with status 0. seconds and peakMB are also filled in for a run
// that was killed or failed, so look at ok before judging them.
struct CatResult {
  bool ok = false;
  double seconds = 0;
  double peakMB = 0;
};

// A folder with a copy of the plug-in and a colour set whose type ".probe" has one rule; the
// plug-in's path, or "" when it cannot be made.
std::string probeModule(const std::string& folder, const std::string& module, const char* rule) {
  const std::string dir = folder + "/probe";
  mkdir(dir.c_str(), 0700);
  const std::string copy = dir + "/prismel.so";
  {
    FILE* in = std::fopen(module.c_str(), "rb");
    FILE* out = std::fopen(copy.c_str(), "wb");
    if (!in || !out) {
      if (in) std::fclose(in);
      if (out) std::fclose(out);
      return "";
    }
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
  FILE* set = std::fopen((dir + "/colorset.hrc").c_str(), "wb");
  if (!set) return "";
  std::fprintf(set,
               "<Prismel>\n<type name=\"probe\" exts=\"/\\.probe$/\"><scheme value=\"probe\"/></type>\n"
               "<scheme name=\"probe\"><regexp start=\"%s\" color0=\"5\"/></scheme>\n</Prismel>\n",
               rule);
  std::fclose(set);
  return copy;
}

void removeProbeModule(const std::string& folder) {
  std::remove((folder + "/probe/prismel.so").c_str());
  std::remove((folder + "/probe/colorset.hrc").c_str());
  rmdir((folder + "/probe").c_str());
}

CatResult timeCat(const std::string& kestrel, const std::string& file, double timeoutSeconds,
                  const std::string& plugin = "") {
  CatResult result;
  const double begin = wallSeconds();
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    const int sink = open("/dev/null", O_WRONLY);
    if (sink >= 0) dup2(sink, 1);
    alarm(static_cast<unsigned>(timeoutSeconds));  // a case that runs away is stopped
    if (plugin.empty()) {
      execl(kestrel.c_str(), kestrel.c_str(), "cat", "--format=ansi", file.c_str(), nullptr);
    } else {
      execl(kestrel.c_str(), kestrel.c_str(), "cat", "--format=ansi", "--plugin", plugin.c_str(),
            file.c_str(), nullptr);
    }
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  if (wait4(child, &status, 0, &usage) != child) return result;
  result.seconds = wallSeconds() - begin;
  result.peakMB = static_cast<double>(usage.ru_maxrss) / 1024;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// The host side of the jump: the file's lines in memory, a 50 x 120 window.
struct Host {
  // control hands out pointers into these strings, so the vector is filled before the plug-in is
  // loaded and left alone afterwards.
  std::vector<std::string> lines;
  EditorView view = {};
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
      return 1;
    default:
      return 0;
  }
}

// Sent through a pipe as raw bytes by timeJump, so it must stay trivially copyable: no strings,
// vectors or pointers. A negative ms marks a failed measurement.
struct JumpResult {
  double ms = -1;          // median refresh after the jump
  double worstMs = -1;
  double pluginMB = 0;     // peak memory above what the host's copy of the file took
};

// In the child: reads the file, opens an editor at line 0, then jumps to the middle; three fresh
// editors, the median reported.
JumpResult measureJump(const std::string& module, const std::string& file, const char* fileName) {
  JumpResult result;
  Host host;
  {
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return result;
    std::string line;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
      for (size_t i = 0; i < n; ++i) {
        if (buffer[i] == '\n') {
          host.lines.push_back(std::move(line));
          line.clear();
        } else {
          line += buffer[i];
        }
      }
    }
    if (!line.empty()) host.lines.push_back(std::move(line));
    std::fclose(in);
  }
  const long baseKilobytes = peakKilobytes();
  benchcolorset::PluginExports plugin;
  if (!benchcolorset::loadPluginExports(module, "pathological_bench", &plugin)) return result;
  auto [setStartupInfo, processEditorEvent, exitKestrel] = plugin;
  HostStartupInfo info = {};
  std::strncpy(info.modulePath, module.c_str(), sizeof info.modulePath - 1);
  info.editorControl = &control;
  setStartupInfo(&info);

  host.view.fileName = fileName;
  host.view.windowWidth = 120;
  host.view.windowHeight = 50;
  host.view.cursorLine = -1;
  const HostWord middle = static_cast<HostWord>(host.lines.size() / 2);
  std::vector<double> times;
  for (HostWord editor = 1; editor <= 3; ++editor) {
    host.view.editorId = editor;
    host.view.topLine = 0;
    processEditorEvent(&host, 2, nullptr);
    host.view.topLine = middle;
    const double begin = threadMilliseconds();
    processEditorEvent(&host, 2, nullptr);
    times.push_back(threadMilliseconds() - begin);
  }
  std::sort(times.begin(), times.end());
  result.ms = times[1];
  result.worstMs = times.back();
  result.pluginMB = static_cast<double>(peakKilobytes() - baseKilobytes) / 1024;
  exitKestrel();
  return result;
}

// Runs measureJump in a child and brings its result back through a pipe. A crash or timeout there
// costs only this measurement, and its peak memory does not spill into the next case.
JumpResult timeJump(const std::string& module, const std::string& file, const char* fileName,
                    double timeoutSeconds) {
  JumpResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    close(pipeEnds[0]);
    alarm(static_cast<unsigned>(timeoutSeconds));
    const JumpResult r = measureJump(module, file, fileName);
    // The record is far smaller than PIPE_BUF, so it is written in one piece and the parent's
    // single read gets all of it.
    const ssize_t written = write(pipeEnds[1], &r, sizeof r);
    _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  // The parent must give up its write end before reading. Otherwise a child killed by the alarm
  // would leave the pipe open and read would wait forever.
  close(pipeEnds[1]);
  JumpResult r;
  const ssize_t got = read(pipeEnds[0], &r, sizeof r);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // The numbers are taken only if the record is complete and the child exited with 0; otherwise
  // the default with ms -1 stays.
  if (got == static_cast<ssize_t>(sizeof r) && WIFEXITED(status) && WEXITSTATUS(status) == 0) result = r;
  return result;
}

int usage(int code) {
  // Help that was asked for goes to stdout with 0; a wrong call puts the same text on stderr with
  // 2.
  std::fprintf(code ? stderr : stdout,
               "usage: pathological_bench [--kestrel FILE] [--module FILE] [--scale X] [--only TEXT]\n"
               "                          [--timeout SECONDS]\n"
               "Makes each pathological input in a temporary folder (removed afterwards) and prints\n"
               "kestrel cat's speed and peak memory and the refresh after a jump to the middle.\n"
               "  --kestrel FILE   kestrel to run (default: the build's bin/kestrel)\n"
               "  --module FILE    plug-in for the jump (default: the build's lib/prismel.so)\n"
               "  --scale X        multiply every input's size by X (default 1)\n"
               "  --only TEXT      only the cases whose name contains TEXT\n"
               "  --timeout S      stop a run after S seconds (default 120)\n"
               "Goals: at least 10 MB/s, peak memory at most 3 times the file, jump under 5 ms.\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string kestrel = std::string(PROJECT_BINARY_DIR) + "/bin/kestrel";
  std::string module = std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so";
  double scale = 1.0;
  double timeout = 120;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return usage(0);
    if (i + 1 >= argc) return usage(2);
    const char* value = argv[++i];
    if (arg == "--kestrel") kestrel = value;
    else if (arg == "--module") module = value;
    else if (arg == "--scale") scale = std::atof(value);
    else if (arg == "--only") only = value;
    else if (arg == "--timeout") timeout = std::atof(value);
    else return usage(2);
  }
  if (scale <= 0 || timeout < 1) return usage(2);
  if (access(kestrel.c_str(), X_OK) != 0 || access(module.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "pathological_bench: no kestrel at %s or no plug-in at %s (build the default preset)\n",
                 kestrel.c_str(), module.c_str());
    return 1;
  }
  char folderTemplate[] = "/tmp/pathological-XXXXXX";
  const char* folder = mkdtemp(folderTemplate);
  if (!folder) {
    std::fprintf(stderr, "pathological_bench: cannot make a temporary folder: %s\n", std::strerror(errno));
    return 1;
  }

  std::printf("%-38s %8s %8s %8s %8s %9s %9s %9s %9s  %s\n", "case", "size MB", "cat s", "MB/s",
              "peak MB", "grown/MB", "jump ms", "worst ms", "jump MB", "goals");
  int missed = 0;
  for (const Case& c : cases()) {
    if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
    const std::string file = std::string(folder) + "/" + c.fileName;
    {
      CaseWriter writer(file);
      if (!writer.ok()) {
        std::fprintf(stderr, "pathological_bench: cannot write %s\n", file.c_str());
        continue;
      }
      c.make(writer, scale);
    }
    const std::string caseModule = c.probeRule ? probeModule(folder, module, c.probeRule) : module;
    if (caseModule.empty()) {
      std::fprintf(stderr, "pathological_bench: cannot make the probe's plug-in folder\n");
      continue;
    }
    const std::string plugin = c.probeRule ? caseModule : "";
    struct stat info = {};
    stat(file.c_str(), &info);
    const double sizeMB = static_cast<double>(info.st_size) / 1e6;
    // What kestrel takes for an empty file of the same type: the memory goal is about the rest.
    const std::string empty = std::string(folder) + "/empty-" + c.fileName;
    { CaseWriter nothing(empty); }
    const CatResult base = timeCat(kestrel, empty, timeout, plugin);
    std::remove(empty.c_str());
    const CatResult cat = timeCat(kestrel, file, timeout, plugin);
    const double grownMB = cat.peakMB - (base.ok ? base.peakMB : 0);
    const JumpResult jump = timeJump(caseModule, file, c.fileName, timeout);
    if (c.probeRule) removeProbeModule(folder);
    std::string goals;
    if (!cat.ok) goals += " cat-failed";
    else if (sizeMB / cat.seconds < 10) goals += " slow";
    if (cat.ok && grownMB > 3 * sizeMB) goals += " memory";
    if (jump.ms < 0) goals += " jump-failed";
    else if (jump.worstMs >= 5) goals += " jump";
    if (goals.empty()) goals = " met";
    else ++missed;
    std::printf("%-38s %8.1f %8.3f %8.1f %8.1f %9.1f %9.2f %9.2f %9.1f %s\n", c.name, sizeMB,
                cat.seconds, cat.ok ? sizeMB / cat.seconds : 0.0, cat.peakMB,
                sizeMB > 0 ? grownMB / sizeMB : 0.0, jump.ms, jump.worstMs, jump.pluginMB, goals.c_str());
    std::fflush(stdout);
    std::remove(file.c_str());
  }
  rmdir(folder);
  std::printf("%d case(s) missed a goal\n", missed);
  return 0;
}
