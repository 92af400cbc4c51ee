// Includes: nested files read in place, messages naming the file as written, refused cycles,
// the nesting bound and over-long paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/markup/markup_element.h"
#include "scheme_names.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

// Loads main files that include others and checks the outcome through the log, the order of
// schemes and the linked types. Two tests use fixture directories; the other two generate their
// files in a scratch directory, because their sizes depend on MaxIncludeDepth and MaxPathLength.
// In each test the refused include costs one message and the load itself still succeeds.
TEST(Include, ChainReadsInPlaceAndMessagesNameTheFileAsWritten) {
  ScratchDir scratch;
  std::string log = scratch.path("load.log");
  ColorSet set(fixture("includes/colorset.hrc").c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);

  // The order shows the depth-first reading: the innermost file reports before the file that
  // includes it, and the main file comes last.
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "cannot find color define 'noSuchInInner' in parts/inner.hrc",
                                  "cannot include file 'parts/missing.hrc'",
                                  "cannot find color define 'noSuchInOuter' in parts/outer.hrc",
                                  "cannot find color define 'noSuchInMain' in colorset.hrc",
                              }));
  EXPECT_EQ(schemeNames(set), (std::vector<std::string>{"innerScheme", "outerScheme"}));
  EXPECT_EQ(set.lookupColor("outerRed"), 5);
  EXPECT_EQ(set.lookupColor("fromInner"), 0x10000);

  // The included file's type stands where its include stood, and its element stays readable.
  FileType* inner = set.nextType(nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_STREQ(inner->description, "Inner type");
  ASSERT_NE(inner->element, nullptr);
  EXPECT_STREQ(inner->element->getAttribute("name"), "inner");
  // Children without a name can stand before the first named element, so the loop steps over them.
  MarkupElement* child = inner->element->getFirstChild();
  while (child != nullptr && child->name == nullptr) child = child->getNext();
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->name, "params");
  EXPECT_STREQ(child->getAttribute("tab"), "4");
  FileType* main = set.nextType(inner);
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->description, "Main type");
  EXPECT_EQ(set.nextType(main), nullptr);
}

TEST(Include, CycleIsRefusedOnceAndEachFileReadOnce) {
  ScratchDir scratch;
  std::string log = scratch.path("load.log");
  ColorSet set(fixture("cycle/colorset.hrc").c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  // The main file takes part in the cycle check too, as the second message shows. Each scheme name
  // appears once below, so no file was read a second time.
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "cannot include file 'loop1.hrc'",
                                  "cannot include file 'colorset.hrc'",
                              }));
  EXPECT_EQ(schemeNames(set), (std::vector<std::string>{"one", "two", "main"}));
}

TEST(Include, NestingDeeperThanTheBoundIsRefused) {
  ScratchDir scratch;
  // A few files more than the bound allows, so the chain is certain to run into it.
  const int files = MaxIncludeDepth + 4;
  for (int i = 0; i < files; ++i) {
    std::string body = "<scheme name=\"s" + std::to_string(i) + "\"></scheme>";
    if (i + 1 < files) body += "<include name=\"d" + std::to_string(i + 1) + ".hrc\"/>";
    scratch.write("d" + std::to_string(i) + ".hrc", body);
  }
  std::string main = scratch.write("colorset.hrc", wrapMain("<include name=\"d0.hrc\"/>"));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  // The main file is the first of the files open at once.
  const int read = MaxIncludeDepth - 1;
  // The files d0 up to d(read - 1) are read and d(read) is the first one refused. With a bound of
  // 10, the main file and d0 to d8 make ten open files, and d9 is refused. The files behind it
  // give no message, since the include naming them is never reached.
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{"cannot include file 'd" +
                                                        std::to_string(read) + ".hrc'"}));
  EXPECT_EQ(schemeNames(set).size(), static_cast<size_t>(read));
}

TEST(Include, OverlongResolvedPathIsRefused) {
  ScratchDir scratch;
  // The name alone already has MaxPathLength characters, so a directory in front of it can only
  // make the path longer.
  std::string longName(MaxPathLength, 'x');
  std::string main = scratch.write(
      "colorset.hrc", wrapMain("<include name=\"" + longName + "\"/>"));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  // The message must carry the whole name, not a shortened one.
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{"cannot include file '" + longName + "'"}));
}
