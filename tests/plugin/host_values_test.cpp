// Values from the host are not trusted: absurd window sizes, lines and columns, a missing file
// name, lines answered with a null text or a negative length. None may crash the plug-in or make
// it touch memory outside its own; it paints what it safely can.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "test_host.h"

namespace plugintest {
namespace {

constexpr HostWord Huge = INTPTR_MAX;
constexpr HostWord Least = INTPTR_MIN;

struct HostValueCase {
  const char* name;
  std::function<void(Document&)> change;
  int result;
  // The window the paint must stay in.
  HostWord firstLine, lastLine;
};

const std::vector<HostValueCase> HostValueCases = {
    {"no file name", [](Document& d) { d.nullFileName = true; }, 0, 0, -1},
    {"negative window height", [](Document& d) { d.windowHeight = -5; }, 1, 0, -1},
    {"least window height", [](Document& d) { d.windowHeight = Least; }, 1, 0, -1},
    {"huge window height", [](Document& d) { d.windowHeight = Huge; }, 1, 0, 4095},
    {"negative top line", [](Document& d) { d.topLine = -3; }, 1, 0, 9},
    {"huge top line", [](Document& d) { d.topLine = Huge; }, 1, 0, Huge},
    {"huge top line and height", [](Document& d) { d.topLine = Huge; d.windowHeight = Huge; }, 1, 0, Huge},
    {"huge cursor column", [](Document& d) { d.cursorLine = 0; d.cursorColumn = Huge; }, 1, 0, 9},
    {"least cursor column", [](Document& d) { d.cursorLine = 0; d.cursorColumn = Least; }, 1, 0, 9},
    {"negative cursor column", [](Document& d) { d.cursorLine = 0; d.cursorColumn = -1; }, 1, 0, 9},
    {"huge cursor line", [](Document& d) { d.cursorLine = Huge; d.cursorColumn = 1; }, 1, 0, 9},
    {"least cursor line", [](Document& d) { d.cursorLine = Least; d.cursorColumn = 1; }, 1, 0, 9},
    {"huge width and left column", [](Document& d) { d.windowWidth = Huge; d.leftColumn = Huge; }, 1, 0, 9},
    {"negative width and left column", [](Document& d) { d.windowWidth = -9; d.leftColumn = Least; }, 1, 0, 9},
    {"null texts with a length", [](Document& d) { d.nullTextLength = 10; }, 1, 0, 9},
    {"null texts with a negative length", [](Document& d) { d.nullTextLength = -10; }, 1, 0, 9},
    {"negative lengths", [](Document& d) { d.claimedLength = -4; }, 1, 0, 9},
};

TEST(HostValues, AbsurdValuesArePaintedSafely) {
  for (const HostValueCase& c : HostValueCases) {
    SCOPED_TRACE(c.name);
    TestHost host("brackets");
    host.start();
    Document doc("a.all", {"f(a(b)c)", "(x", ")"});
    c.change(doc);
    ASSERT_EQ(host.refresh(doc), c.result);
    ASSERT_EQ(host.refresh(doc), c.result);
    for (const Paint& p : host.paints()) {
      EXPECT_GE(p.line, c.firstLine) << p;
      EXPECT_LE(p.line, c.lastLine) << p;
      if (p.start != -1) {
        EXPECT_GE(p.start, 0) << p;
      }
    }
  }
}

// Lines the host hands over with a null text are painted as empty lines.
TEST(HostValues, NullTextsAreEmptyLines) {
  TestHost host("paint");
  host.start();
  Document doc("a.paint", {"int 1", "int 2"});
  doc.nullTextLength = 5;
  doc.windowHeight = 2;
  doc.windowWidth = 8;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.regionsOf(0), (std::vector<Paint>{{0, 0, 7, 0x12}, {0, 0, -1, 0x12}}));
  EXPECT_EQ(host.regionsOf(1), (std::vector<Paint>{{1, 0, 7, 0x12}, {1, 0, -1, 0x12}}));
}

}  // namespace
}  // namespace plugintest
