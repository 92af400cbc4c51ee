// The paint of one window: clear, default attribute, the regions of each line in stored order,
// runs into the next line painted to the right edge with fullback, and the cursor-line rule.
#include <gtest/gtest.h>

#include "test_host.h"

namespace plugintest {
namespace {

Paint clearOf(HostWord line) { return {line, -1, 0, 0}; }

const std::vector<std::string> Text = {
    "int x = 42; /* c",  // a keyword, a number, a comment that runs on
    "still TODO",  // inside the comment: its scheme's keyword
    "end */ int",
};

struct PaintCase {
  const char* name;
  const char* fileName;
  HostWord cursorLine;
  HostWord leftColumn;
  std::vector<Paint> expected;
};

// Regions of Text: the root level's own region over each line part, then what lies over it.
// 0x12 is the default attribute (foreground 2 on 1); 0x13 the comment, 0x1E the keyword.
std::vector<PaintCase> paintCases() {
  const std::vector<Paint> line0 = {{0, 0, 15, 0x12}, {0, 0, 2, 0x1E}, {0, 8, 9, 0x45}, {0, 12, 13, 0x13}};
  const std::vector<Paint> line2 = {{2, 0, 3, 0x13}, {2, 4, 5, 0x13}, {2, 6, 9, 0x12}, {2, 7, 9, 0x1E}};
  auto window = [&](HostWord right, std::vector<Paint> run0, std::vector<Paint> line1, HostWord fillAttr) {
    std::vector<Paint> all;
    auto fill = [&](HostWord line) {
      if (fillAttr) all.push_back({line, 0, right, fillAttr});
    };
    all.push_back(clearOf(0));
    fill(0);
    all.insert(all.end(), line0.begin(), line0.end());
    all.insert(all.end(), run0.begin(), run0.end());
    all.push_back(clearOf(1));
    fill(1);
    all.insert(all.end(), line1.begin(), line1.end());
    all.push_back(clearOf(2));
    fill(2);
    all.insert(all.end(), line2.begin(), line2.end());
    all.push_back(clearOf(3));
    fill(3);
    return all;
  };
  std::vector<PaintCase> cases = {
      {"fullback runs to the right edge", "a.paint", -1, 0,
       window(19, {{0, 14, 19, 0x13}}, {{1, 0, 19, 0x13}, {1, 6, 9, 0x16}}, 0x12)},
      {"without fullback a run ends at its column", "a.plain", -1, 0,
       window(19, {{0, 14, 15, 0x13}}, {{1, 0, 9, 0x13}, {1, 6, 9, 0x16}}, 0x12)},
      {"the right edge counts from the left column", "a.paint", -1, 5,
       window(24, {{0, 14, 24, 0x13}}, {{1, 0, 24, 0x13}, {1, 6, 9, 0x16}}, 0x12)},
      {"row keeps regions off the cursor line", "a.row", 1, 0, window(19, {{0, 14, 15, 0x13}}, {}, 0x12)},
      {"useht keeps regions on the cursor line", "a.useht", 1, 0,
       window(19, {{0, 14, 15, 0x13}}, {{1, 0, 9, 0x13}, {1, 6, 9, 0x16}}, 0x12)},
  };
  // Without a type colour there is no fill, and inherited halves become 0.
  PaintCase bare = {"no default attribute", "a.bare", -1, 0, {}};
  bare.expected = {clearOf(0), {0, 0, 15, 0x00}, {0, 0, 2, 0x0E}, {0, 8, 9, 0x45}, {0, 12, 13, 0x03},
                   {0, 14, 15, 0x03}, clearOf(1), {1, 0, 9, 0x03}, {1, 6, 9, 0x06}, clearOf(2), {2, 0, 3, 0x03},
                   {2, 4, 5, 0x03}, {2, 6, 9, 0x00}, {2, 7, 9, 0x0E}, clearOf(3)};
  cases.push_back(bare);
  return cases;
}

TEST(Paint, WindowIsPaintedInOrder) {
  for (const PaintCase& c : paintCases()) {
    SCOPED_TRACE(c.name);
    TestHost host("paint");
    host.start();
    Document doc(c.fileName, Text);
    doc.windowHeight = 4;  // one row past the text
    doc.windowWidth = 20;
    doc.cursorLine = c.cursorLine;
    doc.leftColumn = c.leftColumn;
    ASSERT_EQ(host.refresh(doc), 1);
    EXPECT_EQ(host.paints(), c.expected);
  }
}

TEST(Paint, EveryRefreshPaintsTheWholeWindowAgain) {
  TestHost host("paint");
  host.start();
  Document doc("a.paint", Text);
  doc.windowHeight = 4;
  doc.windowWidth = 20;
  ASSERT_EQ(host.refresh(doc), 1);
  const std::vector<Paint> first = host.paints();
  host.clear();
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.paints(), first);
}

// The region table has a slot per window row: a window taller than 100 rows is painted whole,
// also when it grows after the entry was made.
TEST(Paint, TallWindowsArePaintedWhole) {
  TestHost host("paint");
  host.start();
  std::vector<std::string> text(200, "int 7");
  Document doc("a.paint", text);
  doc.windowWidth = 10;
  const std::vector<Paint> row = {{0, 0, 9, 0x12}, {0, 0, 4, 0x12}, {0, 0, 2, 0x1E}, {0, 4, 4, 0x45}};
  auto expected = [&](HostWord line) {
    std::vector<Paint> r = row;
    for (Paint& p : r) p.line = line;
    return r;
  };
  for (HostWord height : {10, 120, 180}) {
    doc.windowHeight = height;
    host.clear();
    ASSERT_EQ(host.refresh(doc), 1);
    for (HostWord line : {HostWord{0}, HostWord{99}, HostWord{100}, height - 1}) {
      if (line >= height) continue;
      EXPECT_EQ(host.regionsOf(line), expected(line)) << "height " << height << " line " << line;
    }
    EXPECT_TRUE(host.regionsOf(height).empty());
  }
}

// The window's height is held at 4096 rows: rows past that are neither cleared nor painted.
TEST(Paint, WindowHeightIsClamped) {
  TestHost host("paint");
  host.start();
  Document doc("a.paint", std::vector<std::string>(5000, "int 7"));
  doc.windowWidth = 10;
  doc.windowHeight = 100000;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.regionsOf(4095).size(), 4u);
  EXPECT_TRUE(host.regionsOf(4096).empty());
}

}  // namespace
}  // namespace plugintest

namespace plugintest {
namespace {

// Scrolling so that the window runs past the text: the rows below it were lines with regions
// at the previous refresh, and must not show those regions now.
TEST(Paint, RowsBelowTheTextGetNoRegions) {
  TestHost host("paint");
  host.start();
  Document doc("a.paint", std::vector<std::string>(30, "int 7"));
  doc.windowWidth = 10;
  ASSERT_EQ(host.refresh(doc), 1);
  host.clear();
  doc.topLine = 25;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.regionsOf(29), (std::vector<Paint>{{29, 0, 9, 0x12}, {29, 0, 4, 0x12}, {29, 0, 2, 0x1E},
                                                     {29, 4, 4, 0x45}}));
  for (HostWord line = 30; line < 35; ++line)
    EXPECT_EQ(host.regionsOf(line), (std::vector<Paint>{{line, 0, 9, 0x12}})) << line;
}

}  // namespace
}  // namespace plugintest
