// The load log: exact lines with their time stamps, one fresh file per constructed set, runs
// appended per type load, and no file at all without a log path.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <string_view>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

namespace {

// A time stamp: "Www Mmm dd hh:mm:ss.mmm", the day right-aligned in two places after a blank.
bool isStamp(std::string_view s) {
  // The names lie end to end, so each starts at a multiple of 3: "Tue" is found at 6 and passes,
  // while "unM" is found at 1 and fails.
  static const std::string_view days = "SunMonTueWedThuFriSat";
  static const std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  auto digit = [&](size_t i) { return s[i] >= '0' && s[i] <= '9'; };
  // Has to come before the fixed positions below, which index s unchecked up to 22.
  if (s.size() != 23) return false;
  std::string_view day = s.substr(0, 3), month = s.substr(4, 3);
  // The npos test is needed: npos is the largest size_t, 2^64 - 1 with 64-bit sizes, which divides
  // by 3, so a name that is not found would pass the modulo test alone.
  if (days.find(day) % 3 != 0 || days.find(day) == std::string_view::npos) return false;
  if (months.find(month) % 3 != 0 || months.find(month) == std::string_view::npos) return false;
  if (s[3] != ' ' || s[7] != ' ' || s[10] != ' ' || s[13] != ':' || s[16] != ':' || s[19] != '.')
    return false;
  // A one-digit day needs the blank: " 5" passes and "05" is refused.
  if (!(s[8] == ' ' || (s[8] >= '1' && s[8] <= '3')) || !digit(9)) return false;
  for (size_t i : {11, 12, 14, 15, 17, 18, 20, 21, 22})
    if (!digit(i)) return false;
  return true;
}

// Each expected line is either exact text or, when it ends in "STAMP", a prefix that must be
// followed by a time stamp.
void expectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // ASSERT_EQ returns from this helper only, so the calling test runs on after a mismatch; here it
  // keeps actual[i] in range.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& e = expected[i];
    // The length test keeps e.size() - 5 from wrapping round for short lines such as the empty one
    // that closes a run.
    if (e.size() >= 5 && e.compare(e.size() - 5, 5, "STAMP") == 0) {
      std::string prefix = e.substr(0, e.size() - 5);
      // isStamp accepts exactly 23 characters, so extra text after the stamp fails too.
      EXPECT_TRUE(actual[i].compare(0, prefix.size(), prefix) == 0 &&
                  isStamp(std::string_view(actual[i]).substr(std::min(prefix.size(), actual[i].size()))))
          << i << ": " << actual[i];
    } else {
      EXPECT_EQ(actual[i], e) << i;
    }
  }
}

// Gives one message per phase: the constructor reports the undefined colour name in the define,
// and loadType reports the type without a scheme. The tag is quoted in the first message, so it
// shows which construction wrote the log.
std::string mainWithOneFault(const ScratchDir& scratch, const std::string& tag) {
  return scratch.write("colorset.hrc", wrapMain("<define name=\"d\" value=\"" + tag + "\"/>\n"
                                                "<type descr=\"Plain\" exts=\"/p/\"></type>"));
}

}  // namespace

TEST(LoadLog, ExactLinesOfConstructionAndTypeLoad) {
  ScratchDir scratch;
  std::string main = mainWithOneFault(scratch, "first");
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  set.loadType(set.nextType(nullptr));
  expectLines(readLines(log), {
                                  "--- start logging --- STAMP",
                                  "cannot find color define 'first' in colorset.hrc",
                                  "--- end  logging  --- STAMP",
                                  "",
                                  "--- loading type 'Plain' --- STAMP",
                                  "found type block 'Plain' without scheme tag",
                                  "--- end  logging  --- STAMP",
                                  "",
                              });
}

// Both sets share one log path. The second constructor has to empty the file and its loadType has
// to append: with appending throughout there would be four runs, with truncation at each run only
// one.
TEST(LoadLog, EachConstructionStartsTheFileOver) {
  ScratchDir scratch;
  std::string log = scratch.path("load.log");
  {
    ColorSet set(mainWithOneFault(scratch, "first").c_str(), log.c_str());
    set.loadType(set.nextType(nullptr));
  }
  {
    ColorSet set(mainWithOneFault(scratch, "second").c_str(), log.c_str());
    set.loadType(set.nextType(nullptr));
  }
  EXPECT_EQ(logRuns(log), (std::vector<std::vector<std::string>>{
                              {"cannot find color define 'second' in colorset.hrc"},
                              {"found type block 'Plain' without scheme tag"}}));
}

// The unclosed Prismel element does not count as the root. Since the main file could be read, the
// log is still written, with both banners around the message.
TEST(LoadLog, MissingRootGivesExactlyFourLines) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", "<Other></Other><Prismel>never closed");
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  EXPECT_EQ(set.isLoaded(), 0);
  EXPECT_EQ(set.nextType(nullptr), nullptr);
  expectLines(readLines(log), {
                                  "--- start logging --- STAMP",
                                  "main 'Prismel' block not found",
                                  "--- end  logging  --- STAMP",
                                  "",
                              });
}

TEST(LoadLog, UnreadableMainFileLeavesAnExistingLogAlone) {
  ScratchDir scratch;
  std::string log = scratch.write("load.log", "kept\n");
  // path only builds a name, so the first file does not exist; write creates the second with no
  // bytes.
  const std::string mains[] = {scratch.path("absent.hrc"), scratch.write("empty.hrc", "")};
  for (const std::string& main : mains) {
    ColorSet set(main.c_str(), log.c_str());
    EXPECT_EQ(set.isLoaded(), 0);
    EXPECT_EQ(set.loadType(set.nextType(nullptr)), 0);
    EXPECT_EQ(readLines(log), (std::vector<std::string>{"kept"}));
  }
}

TEST(LoadLog, NoLogPathTouchesNoFile) {
  ScratchDir scratch;
  std::string main = mainWithOneFault(scratch, "x");
  {
    // The scope ends the set before the count, so a file written by its destructor would show too.
    // The one entry expected is the main file.
    ColorSet set(main.c_str(), nullptr);
    set.loadType(set.nextType(nullptr));
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// The log's parent directories do not exist. Both load steps still report 1, and the directories
// must not be created.
TEST(LoadLog, UnopenableLogDoesNotStopLoading) {
  ScratchDir scratch;
  std::string main = mainWithOneFault(scratch, "x");
  ColorSet set(main.c_str(), scratch.path("no/such/dir/load.log").c_str());
  EXPECT_EQ(set.isLoaded(), 1);
  EXPECT_EQ(set.loadType(set.nextType(nullptr)), 1);
  EXPECT_FALSE(std::filesystem::exists(scratch.path("no")));
}

TEST(LoadLog, LongDescriptionIsCutInsideTheBanner) {
  ScratchDir scratch;
  std::string description(600, 'd');
  std::string main = scratch.write(
      "colorset.hrc", wrapMain("<type descr=\"" + description + "\" exts=\"/p/\"><scheme value=\"s\"/></type>"
                               "<type exts=\"/q/\"></type><scheme name=\"s\"></scheme>"));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  FileType* longOne = set.nextType(nullptr);
  set.loadType(longOne);
  set.loadType(set.nextType(longOne));
  std::vector<std::string> lines = readLines(log);
  ASSERT_EQ(lines.size(), 10u);
  // Only 488 of the 600 characters survive; the closing quote and the stamp after them must be
  // whole.
  expectLines({lines[3], lines[6], lines[7]},
              {"--- loading type '" + std::string(488, 'd') + "' --- STAMP",
               "--- loading type '' --- STAMP", "found type block '' without scheme tag"});
}
