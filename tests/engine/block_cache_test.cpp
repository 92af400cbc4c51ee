// The block-state cache between refreshes: restarting inside cached blocks, pruning below the
// restart line, and scrolled windows that give the same regions as a parse from the top.
#include <gtest/gtest.h>

#include <string>

#include "engine_harness.h"

using namespace enginetest;

namespace {

// Nesting of the cache as text: "[first-last children...]" per node.
std::string treeOf(const prismel::BlockState* node) {
  std::string out;
  for (; node; node = node->nextSibling) {
    out += "[" + std::to_string(node->firstLine) + "-" + std::to_string(node->lastLine);
    if (node->firstChild) out += " " + treeOf(node->firstChild);
    out += "]";
  }
  return out;
}

// A hand-made cache: A 1-10 holding B 2-3 and C 5-8 (C holding D 6-7), then E 12-20.
TEST(FindBlockState, InnermostBlockAndLastClosedSibling) {
  prismel::BlockState nodes[5];
  const int spans[5][2] = {{1, 10}, {2, 3}, {5, 8}, {6, 7}, {12, 20}};
  for (int i = 0; i < 5; ++i) {
    prismel::initBlockState(&nodes[i]);
    nodes[i].firstLine = spans[i][0];
    nodes[i].lastLine = spans[i][1];
  }
  prismel::BlockState &a = nodes[0], &b = nodes[1], &c = nodes[2], &d = nodes[3], &e = nodes[4];
  a.firstChild = &b;
  b.nextSibling = &c;
  b.parent = c.parent = &a;
  c.firstChild = &d;
  d.parent = &c;
  a.nextSibling = &e;

  struct Case {
    int line;
    const prismel::BlockState* innermost;
    const prismel::BlockState* previous;
  } cases[] = {
      {0, nullptr, nullptr}, {1, &a, nullptr}, {2, &b, nullptr}, {4, &a, &b}, {5, &c, nullptr},
      {6, &d, nullptr},      {8, &c, &d},      {9, &a, &c},      {11, nullptr, &a},
      {12, &e, nullptr},     {25, nullptr, &e},
  };
  for (const Case& k : cases) {
    prismel::BlockState* previous = &e;  // must be overwritten
    EXPECT_EQ(prismel::findBlockState(&a, k.line, &previous), k.innermost) << "line " << k.line;
    EXPECT_EQ(previous, k.previous) << "line " << k.line;
  }
}

class BlockCache : public ::testing::Test {
 protected:
  void SetUp() override {
    set = std::make_unique<prismel::ColorSet>(fixturePath("engine.hrc").c_str(), nullptr);
    type = loadedType(*set, "blocks");
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->scheme, nullptr);
  }

  // Lines 0-9 words, a comment opened on line 10 and closed on line 59.
  static TextLines longComment() {
    TextLines lines;
    for (int i = 0; i < 10; ++i) lines.add("w" + std::to_string(i));
    lines.add("a /* open");
    for (int i = 11; i < 59; ++i) lines.add("in " + std::to_string(i));
    lines.add("end */ w");
    return lines;
  }

  std::unique_ptr<prismel::ColorSet> set;
  prismel::FileType* type = nullptr;
};

TEST_F(BlockCache, OpenBlockKeepsTheStopLineAndResumesThere) {
  TextLines lines = longComment();
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 50, 50);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[11-50]");
  EXPECT_EQ(painted(*parser->regions, 10, 9), "4.2222222");
  EXPECT_EQ(painted(*parser->regions, 40, 5), "22222");

  // Restarting at 40 reads only the lines from 40 on, inside the cached comment.
  lines.reads = 0;
  parser->parseWindow(40, 40, 20, 20);
  EXPECT_EQ(lines.reads, 20);
  EXPECT_EQ(painted(*parser->regions, 40, 5), "22222");
  EXPECT_EQ(painted(*parser->regions, 59, 8), "222222.4");
  EXPECT_EQ(treeOf(parser->root.firstChild), "[11-59]");
}

TEST_F(BlockCache, RestartOnTheStartLineOpensTheBlockAgain) {
  TextLines lines = longComment();
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 50, 50);
  parser->parseWindow(10, 10, 5, 5);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[11-15]");
  EXPECT_EQ(painted(*parser->regions, 10, 9), "4.2222222");
  EXPECT_EQ(painted(*parser->regions, 12, 5), "22222");
}

TEST_F(BlockCache, RestartBelowAnOpenBlocksStopLineIsInTheStartScheme) {
  // As after a jump with backparse: the cache knows the block only up to line 50.
  TextLines lines = longComment();
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 50, 50);
  parser->parseWindow(55, 55, 5, 5);
  EXPECT_EQ(painted(*parser->regions, 55, 5), "44.44");
  EXPECT_EQ(treeOf(parser->root.firstChild), "[11-50]");
}

TEST_F(BlockCache, PruneDropsBlocksBelowTheRestartUntilParsedAgain) {
  TextLines lines;
  for (int i = 0; i < 40; ++i) {
    if (i == 20 || i == 30)
      lines.add("/* c");
    else if (i == 21 || i == 31)
      lines.add("c */");
    else
      lines.add("w");
  }
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 40, 40);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[21-21][31-31]");
  parser->parseWindow(25, 25, 2, 2);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[21-21]");
  parser->parseWindow(25, 25, 10, 10);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[21-21][31-31]");
  parser->parseWindow(5, 5, 2, 2);
  EXPECT_EQ(treeOf(parser->root.firstChild), "");
}

TEST_F(BlockCache, RestartInsideNestedBlocksUsesTheCopiedStartLines) {
  // The end patterns refer back to their start lines, which this refresh never reads.
  TextLines lines({"{! a", "{# b", "x", "#} y", "!} z"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 3, 3);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[1-3 [2-3]]");
  lines.reads = 0;
  parser->parseWindow(2, 2, 3, 3);
  EXPECT_EQ(lines.reads, 3);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[1-4 [2-3]]");
  EXPECT_EQ(painted(*parser->regions, 2, 1), "4");
  EXPECT_EQ(painted(*parser->regions, 3, 4), "8954");
  EXPECT_EQ(painted(*parser->regions, 4, 4), "89.4");
}

// A line source that hands out every line in one buffer, overwritten (and regrown) by the next
// read: blocks that stay open past their start line must have kept their own copy of it.
struct ReusedBuffer {
  std::vector<std::string> lines;
  std::string buffer;
  static int source(void* context, int line, const char** text, int* length) {
    ReusedBuffer* self = static_cast<ReusedBuffer*>(context);
    if (line < 0 || line >= static_cast<int>(self->lines.size())) return 0;
    self->buffer = self->lines[static_cast<size_t>(line)];
    self->buffer.shrink_to_fit();
    *text = self->buffer.data();
    *length = static_cast<int>(self->buffer.size());
    return 1;
  }
};

TEST_F(BlockCache, OpenBlocksKeepTheirStartLineWhenTheSourceReusesItsBuffer) {
  prismel::FileType* heredoc = loadedType(*set, "heredoc");
  ASSERT_NE(heredoc, nullptr);
  ReusedBuffer source{{"x <<EOF", "EOF a", "EOF", "y <<END", "more text here", "END"}, {}};
  prismel::LineParser parser;
  parser.createRegionTable(10);
  parser.setLineSource(&ReusedBuffer::source, &source);
  parser.bindType(heredoc);
  parser.parseWindow(0, 0, 6, 6);
  EXPECT_EQ(painted(*parser.regions, 1, 5), "22222");
  EXPECT_EQ(painted(*parser.regions, 2, 3), "222");
  EXPECT_EQ(painted(*parser.regions, 3, 7), "4.22222");
  EXPECT_EQ(painted(*parser.regions, 4, 14), "22222222222222");
  EXPECT_EQ(painted(*parser.regions, 5, 3), "222");
  EXPECT_EQ(treeOf(parser.root.firstChild), "[1-2][4-5]");
}

TEST_F(BlockCache, EndOfTextStopsTheParse) {
  TextLines lines({"w", "/* open", "x"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 50, 50);
  EXPECT_EQ(treeOf(parser->root.firstChild), "[2-3]");
  EXPECT_EQ(painted(*parser->regions, 2, 1), "2");
  for (int l = 3; l < 50; ++l) EXPECT_EQ(parser->regions->regions(l), nullptr) << l;
}

TEST_F(BlockCache, ScrolledWindowsMatchAParseFromTheTop) {
  // Blocks of all kinds spanning lines, nested, and closed on their own line.
  const char* pattern[] = {"int a; /* one", "two */ b", "{! x", "\"s\\", "t\" y", "{# /* q",
                           "*/ #}", "z !}", "w /* c */ v", "'a' b"};
  TextLines lines;
  for (int i = 0; i < 240; ++i) lines.add(pattern[(i * 7 + i / 10) % 10]);
  auto scrolled = makeParser(type, &lines);
  const int height = 25;
  const int tops[] = {0, 30, 100, 95, 200, 215, 10, 150, 149, 60, 61, 0};
  int lastTop = 0;
  int nestedSeen = 0;
  for (int top : tops) {
    const int from = lastTop < top ? lastTop : top;
    lastTop = top;
    scrolled->parseWindow(from, top, height, height + top - from);

    auto fresh = makeParser(type, &lines);
    fresh->parseWindow(0, top, height, top + height);
    for (int l = top; l < top + height; ++l)
      ASSERT_EQ(regionList(*scrolled->regions, l), regionList(*fresh->regions, l))
          << "top " << top << " line " << l;
    ASSERT_EQ(treeOf(scrolled->root.firstChild), treeOf(fresh->root.firstChild)) << "top " << top;
    if (treeOf(fresh->root.firstChild).find(" [") != std::string::npos) ++nestedSeen;
  }
  // The text does nest blocks across lines, so the trees compared above are not trivial.
  EXPECT_GT(nestedSeen, 0);
}

TEST_F(BlockCache, NestingStopsAtTheDepthLimit) {
  TextLines lines;
  for (int i = 0; i < prismel::MaxBlockDepth + 40; ++i) lines.add("{!");
  auto parser = makeParser(type, &lines, 10);
  parser->parseWindow(0, 0, lines.size(), lines.size());
  int depth = 0;
  for (const prismel::BlockState* n = parser->root.firstChild; n; n = n->firstChild) ++depth;
  EXPECT_EQ(depth, prismel::MaxBlockDepth);
  // A restart inside the deepest block cannot open more.
  parser->parseWindow(lines.size() - 5, lines.size() - 5, 5, 5);
  depth = 0;
  for (const prismel::BlockState* n = parser->root.firstChild; n; n = n->firstChild) ++depth;
  EXPECT_EQ(depth, prismel::MaxBlockDepth);
}

TEST_F(BlockCache, LinesAreReadUpToTheLengthCapOnly) {
  // Columns are 16-bit: nothing past column 32766 is looked at.
  std::string longLine(40000, 'w');
  longLine.replace(prismel::LongestLine - 1, 2, "/*");
  longLine.replace(35000, 2, "/*");
  TextLines lines({longLine, "x */ y"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 2, 2);
  EXPECT_EQ(regionList(*parser->regions, 0), "0-32767:ffffffff 0-32766:4");
  EXPECT_EQ(parser->root.firstChild, nullptr);
  EXPECT_EQ(painted(*parser->regions, 1, 6), "4....4");
}

TEST(LineParserWithoutType, ParsesNothingAndStaysSafe) {
  TextLines lines({"/* x", "y"});
  auto parser = makeParser(nullptr, &lines);
  parser->parseWindow(0, 0, 2, 2);
  // Without a scheme every line keeps only the root's uncoloured region.
  EXPECT_EQ(regionList(*parser->regions, 0), "0-4:ffffffff");
  EXPECT_EQ(regionList(*parser->regions, 1), "0-1:ffffffff");
  EXPECT_EQ(parser->root.firstChild, nullptr);
}

}  // namespace
