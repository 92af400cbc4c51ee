// Throughput of the line-highlighting engine alone, without a host or a plug-in in between: how
// fast a LineParser walks C source with the shipped colour set, with the per-byte rule index and
// with the full rule walk, and what a refresh costs after a long jump.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "c_source.h"
#include "prismel/colorset/color_set.h"
#include "prismel/engine/line_parser.h"
#include "prismel/regexp/regexp.h"

namespace {

using Clock = std::chrono::steady_clock;

// Parsers read these strings through pointers that source hands out, so lines must not change
// while a parser bound to this Text is in use. One Text serves all the runs in main.
struct Text {
  std::vector<std::string> lines;
  size_t bytes = 0;
  // Line-source callback; context is the Text pointer that newParser passes to setLineSource. A
  // return of 1 means text and length are set, 0 that there is no such line and both are left
  // untouched.
  static int source(void* context, int line, const char** text, int* length) {
    const Text* self = static_cast<const Text*>(context);
    // Callers ask for full windows of 50 lines even when fewer remain, so a request past the end
    // is normal, not an error.
    if (line < 0 || line >= static_cast<int>(self->lines.size())) return 0;
    *text = self->lines[static_cast<size_t>(line)].data();
    *length = static_cast<int>(self->lines[static_cast<size_t>(line)].size());
    return 1;
  }
};

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Each timed run gets its own parser, so nothing cached by an earlier run can speed up a later
// one. text goes in as the callback's raw context pointer and must outlive the parser's work.
// indexing is 1 for the per-byte rule index, 0 for the full rule walk.
std::unique_ptr<prismel::LineParser> newParser(prismel::FileType* type, Text* text, int indexing) {
  auto parser = std::make_unique<prismel::LineParser>();
  parser->createRegionTable(100);
  parser->setLineSource(&Text::source, text);
  parser->bindType(type);
  parser->setRuleIndexing(indexing);
  return parser;
}

// Sum over every window line of its regions, as a check that two runs painted alike.
unsigned long long digest(const prismel::RegionTable& table, int lines) {
  // The hash depends on the order of the regions, and unsigned overflow simply wraps. From h = 0,
  // a region with start 0, end 2, color 5 gives 14 + 5 = 19; a following one with 3, 4, 1 gives 19
  // * 1000003 + 93 + 28 + 1 = 19000179.
  unsigned long long h = 0;
  for (int i = 0; i < lines; ++i)
    for (const prismel::Region* r = table.regions(i); r; r = r->next)
      h = h * 1000003u + static_cast<unsigned>(r->start) * 31u + static_cast<unsigned>(r->end) * 7u +
          static_cast<unsigned>(r->color);
  return h;
}

// Every page of 50 lines parsed once, restarting at its own top (the cache carries the state).
double pageThrough(prismel::FileType* type, Text* text, int indexing, unsigned long long* sum) {
  // One parser serves all pages, because each page relies on the state the previous one left in
  // the cache. It is set up before the clock starts.
  auto parser = newParser(type, text, indexing);
  const int n = static_cast<int>(text->lines.size());
  *sum = 0;
  const auto t0 = Clock::now();
  for (int top = 0; top < n; top += 50) {
    // The start line equals the window's top, so no line above the page is parsed again. The
    // digest is taken inside the timed loop, as the next page refills the region table; its cost
    // is part of both figures compared.
    parser->parseWindow(top, top, 50, 50);
    *sum = *sum * 31u + digest(*parser->regions, 50);
  }
  return seconds(t0, Clock::now());
}

// What the shell does while paging down: restart at the previous top, so each line is parsed
// twice.
double shellPaging(prismel::FileType* type, Text* text) {
  auto parser = newParser(type, text, 1);
  const int n = static_cast<int>(text->lines.size());
  int lastTop = 0;
  const auto t0 = Clock::now();
  for (int top = 0; top < n; top += 50) {
    // For tops 0, 50, 100 the parse starts at 0, 0, 50 and covers 50, 100, 100 lines: the previous
    // page, then the new one.
    const int from = std::min(lastTop, top);
    lastTop = top;
    parser->parseWindow(from, top, 50, 50 + top - from);
  }
  return seconds(t0, Clock::now());
}

// A fresh editor at line 0 jumps to `target`: the shell restarts backparse (2000) lines above.
double jumpMillis(prismel::FileType* type, Text* text, int target, int indexing) {
  // Returns the median of 15 jumps, each with a new parser so that no jump profits from the one
  // before. target must be at least 2000, or the start line would be negative.
  std::vector<double> times;
  for (int run = 0; run < 15; ++run) {
    auto parser = newParser(type, text, indexing);
    // Paints the top of the file first, outside the timing, as an editor would have done before
    // the jump.
    parser->parseWindow(0, 0, 50, 50);
    const auto t0 = Clock::now();
    parser->parseWindow(target - 2000, target, 50, 2050);
    times.push_back(seconds(t0, Clock::now()) * 1000.0);
  }
  std::sort(times.begin(), times.end());
  // Of 15 sorted times this is index 7, with seven on either side, so a few disturbed runs do not
  // move the result.
  return times[times.size() / 2];
}

int usage() {
  std::fprintf(stderr,
               "usage: engine_bench [--colorset FILE] [--source FILE] [--lines N] [--index-only]\n"
               "  --colorset FILE  colour set whose type for *.c is used (default: the build's\n"
               "                   lib/colorset.hrc)\n"
               "  --source FILE    C text to parse (default: generated, --lines lines)\n"
               "  --lines N        lines of generated C (default 1000000)\n"
               "  --index-only     skip the runs with the full rule walk\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string colorset = std::string(PROJECT_BINARY_DIR) + "/lib/colorset.hrc";
  std::string sourcePath;
  long lineCount = 1000000;
  bool indexOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The comma operator prints the text, drops usage's 2 and returns 0.
    if (arg == "--help") return usage(), 0;
    if (arg == "--index-only") {
      indexOnly = true;
      continue;
    }
    // Options from here on take a value. The check follows the two flags without one, so that
    // --index-only may come last.
    if (i + 1 >= argc) return usage();
    if (arg == "--colorset")
      colorset = argv[++i];
    else if (arg == "--source")
      sourcePath = argv[++i];
    else if (arg == "--lines")
      lineCount = std::atol(argv[++i]);
    else
      return usage();
  }

  Text text;
  if (!sourcePath.empty()) {
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "engine_bench: cannot read %s\n", sourcePath.c_str());
      return 1;
    }
    // getline strips the newline but keeps a carriage return before it, which the parser then sees
    // as part of the line.
    std::string line;
    while (std::getline(in, line)) text.lines.push_back(line);
  } else {
    text.lines = pluginbench::generateCSource(static_cast<size_t>(lineCount));
  }
  // The added 1 stands for the newline that is not stored, so the MB/s figures refer to the size
  // of the text as a file.
  for (const std::string& l : text.lines) text.bytes += l.size() + 1;

  prismel::ColorSet set(colorset.c_str(), nullptr);
  if (!set.isLoaded()) {
    std::fprintf(stderr, "engine_bench: cannot load the colour set %s\n", colorset.c_str());
    return 1;
  }
  prismel::FileType* type = nullptr;
  // The first type in the set's order whose file name expression matches wins; types without an
  // expression are passed over.
  for (prismel::FileType* t = set.nextType(nullptr); t && !type; t = set.nextType(t)) {
    prismel::MatchRecord record;
    if (t->fileNameExpr && t->fileNameExpr->match("bench.c", &record)) type = t;
  }
  // Only the chosen type is loaded, and its scheme is looked at after loading.
  if (!type || !set.loadType(type) || !type->scheme) {
    std::fprintf(stderr, "engine_bench: %s has no usable type for bench.c\n", colorset.c_str());
    return 1;
  }

  const double mb = static_cast<double>(text.bytes) / 1e6;
  std::printf("source: %zu lines, %.1f MB; type '%s' of %s\n", text.lines.size(), mb,
              type->name ? type->name : "?", colorset.c_str());
  unsigned long long indexedSum = 0, plainSum = 0;
  const double indexed = pageThrough(type, &text, 1, &indexedSum);
  std::printf("%-44s %7.1f MB/s\n", "pages parsed once, rule index", mb / indexed);
  if (!indexOnly) {
    const double plain = pageThrough(type, &text, 0, &plainSum);
    std::printf("%-44s %7.1f MB/s\n", "pages parsed once, full rule walk", mb / plain);
    std::printf("%-44s %s\n", "same regions both ways", indexedSum == plainSum ? "yes" : "NO");
  } else {
    // With nothing to compare, equal sums keep the exit status at 0.
    plainSum = indexedSum;
  }
  // The size counts once although lines are parsed twice, so this is the speed at which the user
  // moves through the text.
  std::printf("%-44s %7.1f MB/s\n", "paging as the shell does (lines twice)", mb / shellPaging(type, &text));
  if (text.lines.size() >= 510000) {
    std::printf("%-44s %7.2f ms\n", "refresh after a jump to line 500000, index",
                jumpMillis(type, &text, 500000, 1));
    if (!indexOnly)
      std::printf("%-44s %7.2f ms\n", "refresh after a jump to line 500000, full walk",
                  jumpMillis(type, &text, 500000, 0));
  }
  // Differing sums make the run fail, so a script can use it to check that the index does not
  // change the painting.
  return indexedSum == plainSum ? 0 : 1;
}
