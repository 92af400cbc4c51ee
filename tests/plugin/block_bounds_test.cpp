// Memory and work of blocks: the blocks opened on one line share one copy of it, a start that
// matches the empty text does not open again at the same column, and the cache keeps only what a
// restart within backparse lines can use, rebuilding what it dropped when the window comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bounds_harness.h"
#include "prismel/engine/block_cache.h"
#include "prismel/engine/window_parse.h"

using namespace enginetest;

namespace {

struct Fixture {
  prismel::ColorSet set{boundsFixture("blocks.hrc").c_str(), nullptr};
};

// A long line with 255 nested "$(" that stay open: one copy of the line, not one per block.
TEST(BlockBounds, BlocksOpenedOnOneLineShareOneCopy) {
  Fixture f;
  prismel::FileType* type = loadedType(f.set, "make");
  ASSERT_NE(type, nullptr);
  std::string line;
  for (int i = 0; i < 255; ++i) line += "$(";
  line += std::string(20000, 'v');
  TextLines lines({line, "still inside", line, "x"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 4, 4);
  const prismel::BlockCacheSize size = prismel::measureBlockCache(&parser->root);
  EXPECT_EQ(size.nodes, 256);  // 255 on line 0, and the one that fits at line 2 (depth 256)
  EXPECT_EQ(size.copies, 2);
  EXPECT_EQ(size.textBytes, 2 * static_cast<int64_t>(line.size()));
  // The copies still serve the end pattern and the restart: a parse from line 1 finds line 1
  // inside 255 blocks.
  parser->parseWindow(1, 1, 1, 1);
  EXPECT_EQ(painted(*parser->regions, 1, 12), "333333333333");
}

// The block's start matches the empty text at every column and its scheme includes itself: at
// one column it opens once, not 256 levels deep.
TEST(BlockBounds, AnEmptyStartMatchDoesNotOpenAgainAtTheSameColumn) {
  Fixture f;
  prismel::FileType* type = loadedType(f.set, "empty");
  ASSERT_NE(type, nullptr);
  TextLines lines({";7", "x;", "5"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 3, 3);
  // Line 0: the block opens empty at column 0 and its end closes it at once; 7 is a number.
  EXPECT_EQ(painted(*parser->regions, 0, 2), "46");
  // Each line opens a few blocks at distinct columns, where the same column used to open 256
  // levels (as deep as blocks may nest) on every line.
  EXPECT_LE(prismel::measureBlockCache(&parser->root).nodes, 3);
  EXPECT_LT(parser->workRecord.busiestSpent, 2000);
}

// 10,000 lines of quotes that each span two lines, scrolled through window by window: the cache
// holds the blocks of backparse lines above the window, not of the whole text, and a jump back
// to the middle paints as a parse from the top does.
TEST(BlockBounds, TheCacheKeepsWhatARestartCanUse) {
  Fixture f;
  prismel::FileType* type = loadedType(f.set, "quotes");
  ASSERT_NE(type, nullptr);
  std::vector<std::string> text;
  for (int i = 0; i < 10000; ++i) text.push_back(i % 2 == 0 ? "a '1" : "2' 3");
  TextLines lines(text);
  auto parser = makeParser(type, &lines);
  const int height = 50;
  const int backparse = 200;
  int trimmedBefore = 0;
  int lastTop = 0;
  int64_t most = 0;
  for (int top = 0; top + height <= 10000; top += height) {
    const int from = lastTop < top ? lastTop : top;
    prismel::parseWindowKeepingCacheBounded(*parser, &trimmedBefore, top - from > backparse ? top - backparse : from,
                                            top, height, backparse);
    lastTop = top;
    const int64_t nodes = prismel::measureBlockCache(&parser->root).nodes;
    if (nodes > most) most = nodes;
  }
  // One block per two lines of backparse and window, and one more that a window may cut.
  EXPECT_LE(most, (backparse + height) / 2 + 1);
  EXPECT_GE(most, height / 2);

  for (int top : {5000, 5002, 1234}) {
    SCOPED_TRACE(top);
    prismel::parseWindowKeepingCacheBounded(*parser, &trimmedBefore, top, top, height, backparse);
    TextLines fresh(text);
    auto reference = makeParser(type, &fresh);
    reference->parseWindow(0, top, height, top + height);
    for (int line = top; line < top + height; ++line)
      ASSERT_EQ(regionList(*parser->regions, line), regionList(*reference->regions, line)) << line;
  }
}

}  // namespace
