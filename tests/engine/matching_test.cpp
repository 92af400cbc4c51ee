// Scheme matching over single lines: rule order with includes, what one- and two-pattern rules
// paint, blocks with their end search, keywords, the signature literal and colour merging.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "prismel/engine/color_merge.h"

using namespace enginetest;

namespace {

class Matching : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set = new prismel::ColorSet(fixturePath("engine.hrc").c_str(), nullptr);
  }
  static void TearDownTestSuite() {
    delete set;
    set = nullptr;
  }

  // Parses the lines from the top with both rule lookups and checks that they agree; returns the
  // parser that used the index.
  std::unique_ptr<prismel::LineParser> parse(const char* typeName, TextLines* lines) {
    prismel::FileType* type = loadedType(*set, typeName);
    EXPECT_NE(type, nullptr) << typeName;
    EXPECT_NE(type ? type->scheme : nullptr, nullptr) << typeName;
    auto plain = makeParser(type, lines);
    plain->setRuleIndexing(0);
    plain->parseWindow(0, 0, lines->size(), lines->size());
    auto indexed = makeParser(type, lines);
    indexed->parseWindow(0, 0, lines->size(), lines->size());
    for (int i = 0; i < lines->size(); ++i)
      EXPECT_EQ(regionList(*plain->regions, i), regionList(*indexed->regions, i)) << "line " << i;
    return indexed;
  }

  static prismel::ColorSet* set;
};

prismel::ColorSet* Matching::set = nullptr;

struct PaintCase {
  const char* type;
  const char* line;
  const char* painted;
};

TEST_F(Matching, PaintsOneLine) {
  const PaintCase cases[] = {
      // The earlier rule wins; the included scheme's rules stand where the include is.
      {"priority", "ab 12 ac", "11.33.44"},
      {"priority", "a1", "44"},
      // A rule without end paints its groups only, color0 on group 1; a match hides its columns
      // from later rules even when it paints nothing.
      {"groups", "#12 @foo 3", "....6777.8"},
      // Two patterns: slot 0 on the whole, start groups from slot 1, end groups behind them. With
      // the end missing the rule does not apply and the next rule is tried at that column.
      {"pairs", "x[ab]y [z", ".a99b..c."},
      // Keywords: longest first, word boundaries, case tables, symbols.
      {"keywords", "ifdef(", "66666."},
      {"keywords", "ifdefs", "......"},
      {"keywords", "IF if", "...66"},
      {"keywords", "BEGIN Begin", "77777.77777"},
      {"keywords", "WHILE", "77777"},
      {"keywords", "a+=b", ".66."},
      {"keywords", "a_if if_", "........"},
      {"keywords", "(if)", ".66."},
      // Blocks: a comment closed on its line, then words again outside.
      {"blocks", "a /* b */ c", "4.2222222.4"},
      // A string covering the */ makes the end be searched again behind it ...
      {"blocks", "/* 'a*/b' */ z", "222eeeeee222.4"},
      // ... unless the string rule is low priority: then the block ends at the first */.
      {"blocks", "/* `a*/b` */ z", "222ff224.....4"},
      // Nested blocks of one rule: each level's end uses its own start's back-reference.
      {"blocks", "{! {# #} x !} z", "6756758954589.4"},
      // Empty matches still move the walk on.
      {"empty", "xx(a[b]y", "....3..."},
      // An empty match right at the level's end does not cover it: the block ends there.
      {"cover", "<a>b", "2224"},
  };
  for (const PaintCase& c : cases) {
    TextLines lines({c.line});
    auto parser = parse(c.type, &lines);
    EXPECT_EQ(painted(*parser->regions, 0, static_cast<int>(strlen(c.line))), c.painted)
        << c.type << ": " << c.line;
  }
}

struct RegionCase {
  const char* type;
  const char* line;
  const char* regions;
};

TEST_F(Matching, RegionColoursAndOrder) {
  const RegionCase cases[] = {
      // The signature literal in any case: foreground 4 on the current background, and no
      // keyword inside it.
      {"keywords", "Quil Vantro vantro", "0-18:ffffffff 0-11:ffff0004 12-18:6"},
      {"tinted", "{quIL vANTRO}", "0-13:ffffffff 0-1:30002 1-12:30002 1-12:30004 12-13:30002 13-13:ffffffff"},
      // A keyword colour with an inherited background takes the block's.
      {"tinted", "{note}", "0-6:ffffffff 0-1:30002 1-5:30002 1-5:30001 5-6:30002 6-6:ffffffff"},
      // A block without color0 has no colour of its own. Behind a block closed at the line's end
      // the enclosing level adds its (empty) rest of the line.
      {"tinted", "[note]", "0-6:ffffffff 0-1:ffffffff 1-5:ffffffff 1-5:ffff0001 5-6:ffffffff 6-6:ffffffff"},
  };
  for (const RegionCase& c : cases) {
    TextLines lines({c.line});
    auto parser = parse(c.type, &lines);
    EXPECT_EQ(regionList(*parser->regions, 0), c.regions) << c.type << ": " << c.line;
  }
}

TEST_F(Matching, BlockSpanningLinesCarriesTheContinuationFlag) {
  TextLines lines({"x /* one", "two */ y"});
  auto parser = parse("blocks", &lines);
  EXPECT_EQ(regionList(*parser->regions, 0), "0-8:ffffffff 0-1:4 2-4:2 4-8+:2");
  EXPECT_EQ(regionList(*parser->regions, 1), "0-4:2 4-6:2 6-8:ffffffff 7-8:4");
  const prismel::BlockState* block = parser->root.firstChild;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->firstLine, 1);
  EXPECT_EQ(block->lastLine, 1);
  EXPECT_EQ(block->nextSibling, nullptr);
  EXPECT_EQ(block->firstChild, nullptr);
}

TEST_F(Matching, EndPatternReadsTheStartLineAcrossLines) {
  TextLines lines({"x <<EOF", "EOF a", "EOF", "y"});
  auto parser = parse("heredoc", &lines);
  EXPECT_EQ(painted(*parser->regions, 0, 7), "4.22222");
  EXPECT_EQ(painted(*parser->regions, 1, 5), "22222");
  EXPECT_EQ(painted(*parser->regions, 2, 3), "222");
  EXPECT_EQ(painted(*parser->regions, 3, 1), "4");
}

TEST(ColorMerge, FillsInheritedHalves) {
  struct Case {
    int32_t value, outer, merged;
  } cases[] = {
      {0x00030002, -1, 0x00030002},
      {-1, -1, -1},
      {-1, 0x00030002, 0x00030002},
      {static_cast<int32_t>(0xFFFF0001), 0x00030002, 0x00030001},
      {0x0005FFFF, 0x00030002, 0x00050002},
      {0x00050006, 0x00030002, 0x00050006},
      {static_cast<int32_t>(0xFFFF0001), static_cast<int32_t>(0xFFFF0002),
       static_cast<int32_t>(0xFFFF0001)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(prismel::mergeColor(c.value, c.outer), c.merged) << std::hex << c.value;
}

}  // namespace
