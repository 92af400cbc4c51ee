// The per-line work budget: a rule that spends the per-attempt limit at every column costs one
// line its budget, not the line's length times the limit; the rest of that line keeps the colour
// it has, and the next line is parsed in the state the line had.
#include <gtest/gtest.h>

#include <string>

#include "bounds_harness.h"

using namespace enginetest;

namespace {

// One attempt may spend about two million steps before it gives up.
constexpr int64_t AttemptLimit = 1 << 21;

TEST(LineBudget, AnExplodingRuleSpendsOneLineBudgetAndTheParseGoesOn) {
  prismel::ColorSet set(boundsFixture("budget.hrc").c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "budget");
  ASSERT_NE(type, nullptr);
  const std::string run(8000, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int exhaustedLine;
    int checkedLine;        // parsed normally after the exhausted one
    const char* painted;    // of checkedLine
  };
  const Case cases[] = {
      // At the top level: the number behind the run stays uncoloured, the next line's is not.
      {"top level", {"7 " + run + " 7", "7 x"}, 0, 1, "6.."},
      // Inside a comment that the run's line does not close: the next line is still inside it.
      {"open comment", {"/*", run + " 8", "9 */ 7"}, 1, 2, "6333.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLines lines(c.lines);
    auto parser = makeParser(type, &lines);
    parser->parseWindow(0, 0, static_cast<int>(c.lines.size()), static_cast<int>(c.lines.size()));
    const prismel::LineWorkRecord& work = parser->workRecord;
    EXPECT_EQ(work.exhaustedLines, 1);
    EXPECT_EQ(work.firstExhaustedLine, c.exhaustedLine);
    ASSERT_NE(work.exhaustingRule, nullptr);
    EXPECT_EQ(work.exhaustingRule->colors[0], c.exhaustedLine == 0 ? 5 : 7);
    // The busiest line is the exhausted one: it spent its budget and at most one step past it.
    EXPECT_GE(work.busiestSpent, work.busiestLimit);
    EXPECT_LE(work.busiestSpent, work.busiestLimit + 2);
    EXPECT_LT(work.busiestLimit, 8 * AttemptLimit);
    EXPECT_EQ(painted(*parser->regions, c.checkedLine, static_cast<int>(c.lines[c.checkedLine].size())),
              c.painted);
  }
}

TEST(LineBudget, TheRunsLineKeepsItsColoursUpToWhereTheBudgetRanOut) {
  prismel::ColorSet set(boundsFixture("budget.hrc").c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "budget");
  ASSERT_NE(type, nullptr);
  TextLines lines({"1 /* 2 */ " + std::string(8000, 'a') + " 3"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 1, 1);
  const std::string p = painted(*parser->regions, 0, lines.line(0).size());
  EXPECT_EQ(p.substr(0, 10), "6.3336333.");
  EXPECT_EQ(p.substr(p.size() - 2), "..");  // the last number was never reached
}

}  // namespace

// A comment that opens on the line whose budget runs out may end in the part never looked at:
// it ends with that line, and the next line is parsed at the top level, as the line began.
TEST(LineBudget, ABlockOpenedOnTheExhaustedLineEndsWithIt) {
  prismel::ColorSet set(boundsFixture("budget.hrc").c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "budget");
  ASSERT_NE(type, nullptr);
  TextLines lines({"/* " + std::string(8000, 'a') + " */ 8", "9 7"});
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 2, 2);
  EXPECT_EQ(parser->workRecord.exhaustedLines, 1);
  EXPECT_EQ(parser->workRecord.firstExhaustedLine, 0);
  EXPECT_EQ(painted(*parser->regions, 1, 3), "6.6");
  EXPECT_EQ(parser->root.firstChild, nullptr);  // no block is left open across the line end
}
