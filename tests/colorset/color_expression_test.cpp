// Colour expressions: define names and numbers joined by "+" (sum) or "/" (halves).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

namespace {

// Checks how colour expressions are evaluated and which operands get reported. Both tests write
// the same defines to a scratch main file and load it into a ColorSet; the first then compares
// parseColor results with a table of texts and values, the second reads the messages that loading
// left in the log.
struct ExpressionCase {
  const char* text;
  uint32_t value;
};

const char* const DefinesFile =
    "<define name=\"red\" value=\"4\"/>\n"
    "<define name=\"onblue\" value=\"0x10000\"/>\n"
    "<define name=\"red\" value=\"9\"/>\n"            // a later define of a name never wins
    "<define value=\"3\"/>\n"                         // unnamed: skipped
    "<define name=\"self\" value=\"self+1\"/>\n"      // sees itself as 0
    "<define name=\"sum\" value=\"1+2+3\"/>\n"        // "2+3" is one operand
    "<define name=\"halfOpen\" value=\"4/\"/>\n"
    "<define name=\"neg\" value=\"-5\"/>\n";

}  // namespace

TEST(ColorExpression, ValuesOfEveryForm) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", wrapMain(DefinesFile));
  ColorSet set(main.c_str(), nullptr);
  ASSERT_EQ(set.isLoaded(), 1);
  // With "/" the low 16 bits come from the left operand and the high 16 from the right:
  // "red/onblue" joins 4 and 0x10000 to 0x10004, while "onblue/red" finds both halves empty.
  // Values wrap at 32 bits, so 4294967301 (2^32 + 5) gives 5.
  const ExpressionCase cases[] = {
      {"red/onblue", 0x10004},   {"red/1", 4},           {"red+onblue", 0x10004},
      {"7+8", 15},               {"+5", 5},              {"/5", 5},
      {"4/", 4},                 {"4+", 4},              {"1+2+3", 1},
      {"RED", 4},                {"onblue/red", 0},      {"/onblue", 0x10000},
      {"0x1F", 31},              {"1Bh", 27},            {"101b", 5},
      {"17o", 15},               {"2.9", 2},             {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"4294967301", 5},         {"1e10", 1410065408u},  {"0xFFFF0000+0x10000", 0},
      {"", 0},                   {"-5", 0},              {"nothing", 0},
      {"self", 1},               {"sum", 1},             {"halfOpen", 4},
      {"1e999", 0},
  };
  for (const ExpressionCase& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(set.parseColor(c.text)), c.value) << c.text;
  EXPECT_EQ(set.parseColor(nullptr), 0);
  // The file defines "red" as 4 and later as 9; the first must hold.
  EXPECT_EQ(set.lookupColor("red"), 4);
}

TEST(ColorExpression, OnlyOperandsThatAreNeitherDefineNorNumberAreReported) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", wrapMain(DefinesFile));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  // Both messages arise while the defines of "sum" and "neg" are read. The reference of "self" to
  // itself gives 0 without a message.
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "cannot find color define '2+3' in colorset.hrc",
                                  "cannot find color define '-5' in colorset.hrc",
                              }));
  // Outside a logging run the message is dropped, the value still 0.
  EXPECT_EQ(set.parseColor("unknown"), 0);
  // Still the two messages from loading, so the call above added nothing.
  EXPECT_EQ(logMessages(log).size(), 2u);
}
