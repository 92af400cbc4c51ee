// The type of a file: chosen by its name, then by the first line through "switch" children, with
// the fallbacks when nothing or a missing type is named. The chosen type's own settings apply.
#include <gtest/gtest.h>

#include "test_host.h"

namespace plugintest {
namespace {

struct ChoiceCase {
  const char* name;
  const char* fileName;
  std::vector<std::string> text;
  HostWord fill;     // the default attribute of the chosen type
  HostWord keyword;  // the attribute of "word" in its scheme
};

const std::vector<ChoiceCase> ChoiceCases = {
    {"two types fit the name: the one loaded first wins", "notes.txt", {"word"}, 0x1, 0x5},
    {"the name is searched, not matched whole", "dir.c/notes.txt", {"word"}, 0x1, 0x5},
    {"no switch matches: the candidate by name", "main.c", {"word"}, 0x3, 0x5},
    {"a switch whose pattern does not compile, then one without type, are passed over, the next one chooses", "run.c", {"#!perl word"}, 0x4, 0x6},
    {"the switch's type is found without regard to case", "run.c", {"abc", "word"}, 0x4, 0x6},
    {"a switch naming no type leaves the candidate", "run.c", {"#!ghost word"}, 0x3, 0x5},
    {"a switch with an empty type leaves the candidate", "run.c", {"#!empty word"}, 0x3, 0x5},
    {"no first line: by name alone", "empty.c", {}, 0x3, 0x5},
    {"a type without colours takes those of the default type", "x.inherit", {"word"}, 0x9, 0x5},
};

TEST(Types, ChoiceByNameAndFirstLine) {
  for (const ChoiceCase& c : ChoiceCases) {
    SCOPED_TRACE(c.name);
    TestHost host("types");
    host.start();
    Document doc(c.fileName, c.text);
    doc.windowHeight = 2;
    doc.windowWidth = 10;
    ASSERT_EQ(host.refresh(doc), 1);
    const std::vector<Paint> paints = host.paints();
    ASSERT_GE(paints.size(), 2u);
    EXPECT_EQ(paints[1], (Paint{0, 0, 9, c.fill}));
    if (c.text.empty()) continue;
    // The chosen type's scheme colours its keyword.
    const HostWord line = c.text.size() > 1 ? 1 : 0;
    const HostWord at = static_cast<HostWord>(c.text[static_cast<size_t>(line)].find("word"));
    const std::vector<Paint> regions = host.regionsOf(line);
    EXPECT_EQ(regions.back(), (Paint{line, at, at + 3, c.keyword}));
  }
}

}  // namespace
}  // namespace plugintest

namespace plugintest {
namespace {

// The host's line carries a length and need not end there: the switch sees only that length.
TEST(Types, SwitchSeesTheFirstLineByItsLength) {
  TestHost host("types");
  host.start();
  Document doc("run.c", {"abcdef"});
  doc.claimedLength = 3;
  doc.windowHeight = 1;
  doc.windowWidth = 10;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.paints().at(1), (Paint{0, 0, 9, 0x4}));
}

TEST(Types, NoTypeFitsNothingIsPaintedAndTheChoiceIsMadeAgain) {
  TestHost host("types");
  host.start();
  Document doc("readme.md", {"word"});
  EXPECT_EQ(host.refresh(doc), 0);
  EXPECT_TRUE(host.paints().empty());
  host.clear();
  EXPECT_EQ(host.refresh(doc), 0);
  // The type choice reads the first line again.
  EXPECT_EQ(host.linesRead(), (std::vector<HostWord>{0}));
}

// The default type sets useht; a type cannot clear it, so its cursor line keeps its regions.
TEST(Types, UsehtOfTheDefaultTypeStays) {
  TestHost host("types");
  host.start();
  Document doc("a.rowkept", {"word", "word"});
  doc.windowHeight = 2;
  doc.windowWidth = 10;
  doc.cursorLine = 1;
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.regionsOf(1).back(), (Paint{1, 0, 3, 0x5}));
}

}  // namespace
}  // namespace plugintest
