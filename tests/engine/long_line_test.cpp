// Lines longer than the parser takes are cut. A block that opens on such a line and has not
// ended by the cut may end in the part never read, so it ends with the line: the lines after it
// are parsed in the state the cut line began in, never inside out.
#include <gtest/gtest.h>

#include "engine_harness.h"

using namespace enginetest;

namespace {

constexpr int Cap = 20;

// The lines painted after parsing them from the top with the parser's cap at Cap.
std::vector<std::string> paintedWithCap(prismel::FileType* type, const std::vector<std::string>& text) {
  TextLines lines(text);
  auto parser = makeParser(type, &lines);
  parser->maxLineLength = Cap;
  const int n = lines.size();
  parser->parseWindow(0, 0, n, n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(painted(*parser->regions, i, static_cast<int>(text[i].size())));
  return out;
}

TEST(LongLines, TheLinesAfterACutLineArePaintedInTheStateItBeganIn) {
  prismel::ColorSet set(fixturePath("engine.hrc").c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "blocks");
  ASSERT_NE(type, nullptr);
  const std::string filler(40, 'A');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> painted;  // of every line after the first
  };
  const Case cases[] = {
      // A string (colour 3) that the cut leaves open: the next line is code again.
      {"string opened on the cut line", {"x \"" + filler + "\"", "y \"b\" /* c */"}, {"4.333.2222222"}},
      // Nested: a string inside a block that both open before the cut.
      {"nested blocks", {"{ \"" + filler + "\" }", "y \"b\""}, {"4.333"}},
      // Without a cut the string really is open, and the next line begins inside it.
      {"short line", {"x \"AAA", "y \"b\""}, {"33343"}},
      // A comment open before the cut line stays open: the line began inside it.
      {"comment open before", {"/* a", filler + " */", "y */ \"b\""}, 
       {std::string(Cap, '2') + std::string(filler.size() + 3 - Cap, '.'), "2222.333"}},
      // A block closed before the cut stays closed, and one opened after it is dropped.
      {"closed, then opened", {"\"a\" /* " + filler, "y \"b\""}, {"4.333"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> got = paintedWithCap(type, c.lines);
    const std::vector<std::string> after(got.begin() + 1, got.end());
    EXPECT_EQ(after, c.painted);
  }
}

}  // namespace
