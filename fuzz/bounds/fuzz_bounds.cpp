// A fuzzed colour set and a fuzzed text, highlighted as the plug-in's refreshes do (windows
// scrolled down, then jumps back up, with the bounded block cache), and every work and memory
// counter checked against its bound: the load's files and elements, each line's work, and the
// cached blocks.
//
// Input: the description file, then a line "%%", then the text (a built-in sample text when the
// separator is missing).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/file_type.h"
#include "prismel/colorset/keyword_table.h"
#include "prismel/engine/block_cache.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/window_parse.h"

namespace {

// Small enough that one input stays well inside libFuzzer's one-second limit (under the
// sanitizers) even when every line spends its whole budget: at most MaxTypes types, each parsed
// in about 60 line parses, with a line budget a tenth of the plug-in's.
constexpr size_t MaxLines = 16;
constexpr size_t MaxLineLength = 200;
constexpr int WindowHeight = 5;
constexpr int Backparse = 6;
constexpr int MaxTypes = 2;
constexpr prismel::LineWorkScale FuzzWorkScale{prismel::LineWorkBase / 10, prismel::LineWorkPerByte / 8};

struct Text {
  std::vector<std::string> lines;

  static int source(void* context, int line, const char** text, int* length) {
    const Text& t = *static_cast<const Text*>(context);
    if (line < 0 || line >= static_cast<int>(t.lines.size())) return 0;
    *text = t.lines[static_cast<size_t>(line)].data();
    *length = static_cast<int>(t.lines[static_cast<size_t>(line)].size());
    return 1;
  }
};

Text splitLines(const std::string& s) {
  Text t;
  size_t at = 0;
  while (at <= s.size() && t.lines.size() < MaxLines) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    t.lines.push_back(s.substr(at, std::min(nl - at, MaxLineLength)));
    at = nl + 1;
  }
  return t;
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// A line's work may pass its budget only by what one step charges past the check: a match call's
// final step and one keyword range.
void checkWork(const prismel::LineParser& parser) {
  const prismel::LineWorkRecord& w = parser.workRecord;
  check(w.busiestSpent <= w.busiestLimit + prismel::MaxKeywordEntries + 2);
  check(w.busiestLimit <= prismel::lineWorkBudget(static_cast<int>(MaxLineLength), FuzzWorkScale));
  check((w.exhaustedLines > 0) == (w.firstExhaustedLine >= 0));
}

// The blocks a restart can use: the chain open at top - backparse (as deep as blocks nest), and
// at most one nesting chain left open by each line from there to the window's end, each chain
// with one shared copy of its line.
void checkCache(const prismel::LineParser& parser, int top) {
  const prismel::BlockCacheSize size = prismel::measureBlockCache(&parser.root);
  const int64_t lines = static_cast<int64_t>(top < Backparse ? top : Backparse) + WindowHeight + 1;
  check(size.nodes <= prismel::MaxBlockDepth * (lines + 1));
  check(size.copies <= prismel::MaxBlockDepth + lines);
  check(size.textBytes <= size.copies * static_cast<int64_t>(MaxLineLength));
}

void refresh(prismel::LineParser& parser, int* trimmedBefore, int* lastTop, int top) {
  int from = *lastTop < top ? *lastTop : top;
  if (top - from > Backparse) from = top - Backparse;
  *lastTop = top;
  prismel::parseWindowKeepingCacheBounded(parser, trimmedBefore, from, top, WindowHeight, Backparse);
  checkWork(parser);
  checkCache(parser, top);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string description = input;
  std::string sample = "int main() { /* x */ return \"s\\n\" 0x1F; }\n# a\n";
  const size_t sep = input.find("\n%%\n");
  if (sep != std::string::npos) {
    description = input.substr(0, sep);
    sample = input.substr(sep + 4);
  }
  static const std::string path = "/tmp/fuzz-bounds-" + std::to_string(getpid()) + ".hrc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(description.data(), 1, description.size(), f);
  std::fclose(f);

  Text text = splitLines(sample);
  prismel::ColorSet set(path.c_str(), nullptr);
  check(set.loadWork.filesRead <= prismel::MaxLoadFiles);
  check(set.loadWork.elementsRead <= prismel::MaxSetElements);
  const int n = static_cast<int>(text.lines.size());
  int types = 0;
  for (prismel::FileType* t = set.nextType(nullptr); t && types < MaxTypes; t = set.nextType(t), ++types) {
    set.loadType(t);
    check(set.loadWork.filesRead <= prismel::MaxLoadFiles);
    check(set.loadWork.elementsRead <= prismel::MaxSetElements);
    check(set.loadWork.heldBytes <= prismel::MaxSetHeldBytes);
    prismel::LineParser parser;
    parser.createRegionTable(WindowHeight);
    parser.setLineSource(&Text::source, &text);
    parser.bindType(t);
    parser.setLinkCounter(&set.linkCount);
    parser.workScale = FuzzWorkScale;
    int trimmedBefore = 0;
    int lastTop = 0;
    for (int top = 0; top < n; top += 3) refresh(parser, &trimmedBefore, &lastTop, top);
    for (int top : {n / 2, 0, n - 1}) refresh(parser, &trimmedBefore, &lastTop, top > 0 ? top : 0);
  }
  return 0;
}
