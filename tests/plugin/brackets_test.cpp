// The bracket at or just left of the cursor and its partner, in every direction, at the window's
// edges and with the bracket kinds a type enables.
#include <gtest/gtest.h>

#include "test_host.h"

namespace plugintest {
namespace {

// Checks bracket highlighting through a table of cases, each giving a document, a window and a
// cursor together with the cells expected to be painted. The test refreshes a new host per case,
// filters the recorded paints by the bracket attribute and compares them with the table, order
// included. An empty list means no bracket may be painted.
struct BracketCase {
  const char* name;
  const char* fileName;
  std::vector<std::string> text;
  HostWord topLine, windowHeight, cursorLine, cursorColumn;
  // The bracket at the cursor comes first, then its partner. A single entry means the partner was
  // not found within the window.
  std::vector<std::pair<HostWord, HostWord>> painted;  // (line, column), in request order
  HostWord attribute = 0x0C;
};

const std::vector<BracketCase> BracketCases = {
    {"opening: the partner at the same depth", "a.all", {"f(a(b)c)"}, 0, 5, 0, 1, {{0, 1}, {0, 7}}},
    {"just right of a closing bracket", "a.all", {"f(a(b)c) x"}, 0, 5, 0, 8, {{0, 7}, {0, 1}}},
    {"column 0 on a letter: nothing", "a.all", {"f(a)"}, 0, 5, 0, 0, {}},
    {"just past the line's end", "a.all", {"ab)"}, 0, 5, 0, 3, {{0, 2}}},
    {"two past the line's end: nothing", "a.all", {"ab)"}, 0, 5, 0, 4, {}},
    {"other kinds between do not count", "a.all", {"([)]"}, 0, 5, 0, 0, {{0, 0}, {0, 2}}},
    {"forward over lines", "a.all", {"{", " x", " }"}, 0, 5, 0, 0, {{0, 0}, {2, 1}}},
    {"forward: partner beyond the window's height", "a.all", {"(", "a", "b", ")"}, 0, 3, 0, 0, {{0, 0}}},
    {"forward: partner on the last line searched", "a.all", {"(", "a", "b", ")"}, 0, 4, 0, 0,
     {{0, 0}, {3, 0}}},
    {"forward: the text ends first", "a.all", {"(", "a"}, 0, 10, 0, 0, {{0, 0}}},
    {"backward over lines", "a.all", {"[ a", "", "  x ]"}, 0, 5, 2, 4, {{2, 4}, {0, 0}}},
    {"backward: partner above the top line", "a.all", {"(", "a", ")"}, 1, 2, 2, 0, {{2, 0}}},
    {"backward from a cursor line above the window", "a.all", {")", "x"}, 1, 1, 0, 0, {{0, 0}}},
    {"angle brackets when enabled", "a.all", {"<a>"}, 0, 5, 0, 0, {{0, 0}, {0, 2}}},
    {"angle brackets when not enabled", "a.noangle", {"<a>"}, 0, 5, 0, 0, {}},
    {"round brackets of the same type", "a.noangle", {"(a)"}, 0, 5, 0, 0, {{0, 0}, {0, 2}}},
    {"closing characters enable nothing", "a.closing", {"(a)"}, 0, 5, 0, 0, {}},
    {"an empty brtype enables nothing", "a.empty", {"(a)"}, 0, 5, 0, 0, {}},
    {"no bracket colour", "a.off", {"(a)"}, 0, 5, 0, 0, {}},
    {"an inherited half takes the default attribute's", "a.onblue", {"(a)"}, 0, 5, 0, 0, {{0, 0}, {0, 2}},
     0x1C},
};

TEST(Brackets, PartnerSearch) {
  for (const BracketCase& c : BracketCases) {
    SCOPED_TRACE(c.name);
    TestHost host("brackets");
    host.start();
    Document doc(c.fileName, c.text);
    doc.topLine = c.topLine;
    doc.windowHeight = c.windowHeight;
    doc.cursorLine = c.cursorLine;
    doc.cursorColumn = c.cursorColumn;
    // A failed ASSERT leaves the whole test, so later cases do not run.
    ASSERT_EQ(host.refresh(doc), 1);
    std::vector<Paint> expected;
    // Start and end are the same column, as each bracket is one cell.
    for (auto [line, column] : c.painted) expected.push_back({line, column, column, c.attribute});
    // The window's own requests never use the bracket attribute, and brackets come last.
    const std::vector<Paint> all = host.paints();
    std::vector<Paint> brackets;
    for (const Paint& p : all)
      if (p.attribute == c.attribute && p.start != -1) brackets.push_back(p);
    EXPECT_EQ(brackets, expected);
    // Guards the iterator arithmetic below, which would step before the beginning if there were
    // fewer paints than expected.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.end() - static_cast<long>(expected.size())));
  }
}

}  // namespace
}  // namespace plugintest
