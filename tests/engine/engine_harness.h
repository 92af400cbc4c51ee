// Drives a LineParser directly: a colour set loaded from the fixture files, lines held in memory
// (each in an allocation of exactly its length, so a read past the end is caught under asan), and
// readable renderings of the regions a parse left.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/engine/line_parser.h"

namespace enginetest {

class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) add(l);
  }
  void add(const std::string& line) {
    std::unique_ptr<char[]> copy(new char[line.size() ? line.size() : 1]);
    if (!line.empty()) std::memcpy(copy.get(), line.data(), line.size());
    data_.push_back(std::move(copy));
    lengths_.push_back(static_cast<int>(line.size()));
  }
  int size() const { return static_cast<int>(lengths_.size()); }
  std::string line(int i) const { return std::string(data_[i].get(), lengths_[i]); }
  int reads = 0;

  static int source(void* context, int line, const char** text, int* length) {
    TextLines* self = static_cast<TextLines*>(context);
    ++self->reads;
    if (line < 0 || line >= self->size()) return 0;
    *text = self->data_[line].get();
    *length = self->lengths_[line];
    return 1;
  }

 private:
  std::vector<std::unique_ptr<char[]>> data_;
  std::vector<int> lengths_;
};

inline std::string fixturePath(const char* name) {
  return std::string(TEST_SOURCE_DIR) + "/fixtures/" + name;
}

// The type of that name, loaded; null when the set has none.
inline prismel::FileType* loadedType(prismel::ColorSet& set, const char* name) {
  for (prismel::FileType* t = set.nextType(nullptr); t; t = set.nextType(t)) {
    if (t->name && std::strcmp(t->name, name) == 0) {
      set.loadType(t);
      return t;
    }
  }
  return nullptr;
}

// A parser bound to a type, reading the given lines, with a region table of `slots` lines.
inline std::unique_ptr<prismel::LineParser> makeParser(prismel::FileType* type, TextLines* lines,
                                                       int slots = 100) {
  auto parser = std::make_unique<prismel::LineParser>();
  parser->createRegionTable(slots);
  parser->setLineSource(&TextLines::source, lines);
  parser->bindType(type);
  return parser;
}

// Every region of one line as "start-end:colour" (hex colour, "+" after the end when the region
// runs on into the next line), in stored order.
inline std::string regionList(const prismel::RegionTable& table, int line) {
  std::string out;
  for (const prismel::Region* r = table.regions(line - table.firstLine); r; r = r->next) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%d-%d%s:%x", out.empty() ? "" : " ", r->start,
                  r->end & prismel::RegionEndMask,
                  (r->end & prismel::RegionContinues) ? "+" : "", static_cast<unsigned>(r->color));
    out += buf;
  }
  return out;
}

// The line as the shell would paint it: regions applied in order, one character per column: the
// colour's hex digit for colours 0 to 15, "." where nothing with a colour of its own lies (no
// region, or colour -1), "?" for any other colour.
inline std::string painted(const prismel::RegionTable& table, int line, int width) {
  std::string out(static_cast<size_t>(width), '.');
  for (const prismel::Region* r = table.regions(line - table.firstLine); r; r = r->next) {
    const int end = r->end & prismel::RegionEndMask;
    char c = '?';
    if (r->color == -1)
      c = '.';
    else if (r->color >= 0 && r->color <= 15)
      c = "0123456789abcdef"[r->color];
    for (int i = r->start; i < end && i < width; ++i) out[static_cast<size_t>(i)] = c;
  }
  return out;
}

}  // namespace enginetest
