// The object model: lists ending in one empty node, nextType never handing it out, names
// unique without regard to case, the root found among other top-level nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/markup/markup_element.h"
#include "prismel/regexp/regexp.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

// The root is matched without regard to case, also between its opening and closing tag, and keeps
// the spelling of the opening tag.
TEST(ObjectModel, ListsEndInOneEmptyNode) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc",
                                   "text before <!-- c --> <other/>\n<prismel>\n"
                                   "<define name=\"a\" value=\"1\"/>\n"
                                   "<scheme name=\"Dup\"><regexp start=\"/first/\"/></scheme>\n"
                                   "<scheme name=\"dUP\"><regexp start=\"/second/\"/>"
                                   "<regexp start=\"/third/\"/></scheme>\n"
                                   "<type descr=\"One\" exts=\"/x/\"></type>\n"
                                   "</PRISMEL>");
  ColorSet set(main.c_str(), nullptr);
  ASSERT_EQ(set.isLoaded(), 1);
  ASSERT_NE(set.root, nullptr);
  EXPECT_STREQ(set.root->name, "prismel");

  ASSERT_NE(set.defines, nullptr);
  EXPECT_STREQ(set.defines->name, "a");
  // The tail pointer names the empty node after the last define, not that define itself.
  EXPECT_EQ(set.defines->next, set.defineTail);
  EXPECT_EQ(set.defineTail->name, nullptr);
  EXPECT_EQ(set.defineTail->next, nullptr);

  // Dup and dUP are one name, so the later element adds no node: the empty node follows Dup
  // directly.
  Scheme* dup = set.schemes;
  EXPECT_STREQ(dup->name, "Dup");
  ASSERT_NE(dup->rules->next, nullptr);
  EXPECT_EQ(dup->rules->next->kind, RuleNone);  // built from the first element only
  EXPECT_EQ(dup->rules->next->next, nullptr);
  EXPECT_EQ(dup->next->name, nullptr);
  EXPECT_EQ(dup->next->next, nullptr);

  FileType* one = set.nextType(nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->description, "One");
  // A missing name attribute gives null, not an empty string.
  EXPECT_EQ(one->name, nullptr);
  EXPECT_EQ(one->settings, nullptr);
  EXPECT_EQ(set.nextType(one), nullptr);
  ASSERT_NE(one->next, nullptr);  // the trailing type is there, only never handed out
  EXPECT_EQ(one->next->next, nullptr);
}

// A type without exts is dropped, but types still points at the trailing node. Code that walks the
// list itself has to stop at the node whose next is null; nextType already returns null instead of
// that node.
TEST(ObjectModel, SetWithoutTypesHasNoFirstType) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", wrapMain("<type descr=\"no exts\"></type>"));
  ColorSet set(main.c_str(), nullptr);
  ASSERT_EQ(set.isLoaded(), 1);
  EXPECT_EQ(set.nextType(nullptr), nullptr);
  ASSERT_NE(set.types, nullptr);
  EXPECT_EQ(set.types->next, nullptr);
}

// Unlike a type without exts, one whose expression does not compile stays in the list. Its
// fileNameExpr is then an object with isValid() 0, so a null check alone does not tell whether the
// expression can be used.
TEST(ObjectModel, TypeWithBadFileNameExpressionIsKept) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", wrapMain("<type descr=\"Bad\" exts=\"nodelims\"></type>"));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  FileType* bad = set.nextType(nullptr);
  ASSERT_NE(bad, nullptr);
  ASSERT_NE(bad->fileNameExpr, nullptr);
  EXPECT_EQ(bad->fileNameExpr->isValid(), 0);
  EXPECT_EQ(logMessages(log),
            (std::vector<std::string>{"fault compiling regexp 'nodelims' in type 'Bad'"}));
}
