// Lazy type loads: a type's files are read on first use only, in the order of its children;
// schemes they bring resolve earlier types, but never revive a block disabled before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "scheme_names.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

namespace {

int typeCount(const ColorSet& set) {
  int n = 0;
  for (FileType* t = set.nextType(nullptr); t != nullptr; t = set.nextType(t)) ++n;
  return n;
}

}  // namespace

TEST(LazyLoad, TypesReadOnceInOrderOfFirstUse) {
  ScratchDir scratch;
  std::string log = scratch.path("load.log");
  ColorSet set(fixture("lazy/colorset.hrc").c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  FileType* early = set.nextType(nullptr);
  FileType* two = set.nextType(early);
  FileType* none = set.nextType(two);
  ASSERT_TRUE(early && two && none);
  EXPECT_EQ(early->loaded, 0);
  EXPECT_EQ(early->schemeName, nullptr);
  Scheme* host = set.schemes;
  SchemeRule* block = host->rules;
  EXPECT_EQ(block->start, nullptr);  // its scheme exists only in a load file

  EXPECT_EQ(set.loadType(early), 1);
  EXPECT_EQ(early->loaded, 1);
  EXPECT_STREQ(early->schemeName, "late");
  EXPECT_EQ(early->scheme, nullptr);

  EXPECT_EQ(set.loadType(two), 1);
  // The first load is missing, the second is read; its types are ignored, its include is not.
  EXPECT_EQ(schemeNames(set), (std::vector<std::string>{"host", "late", "latePart"}));
  EXPECT_EQ(typeCount(set), 3);
  Scheme* late = host->next;
  EXPECT_EQ(two->scheme, host);
  EXPECT_EQ(early->scheme, late);  // resolved by the link after the load that brought it
  EXPECT_EQ(block->scheme, late);
  EXPECT_EQ(block->start, nullptr);  // but disabled for good

  auto sizeBefore = std::filesystem::file_size(log);
  EXPECT_EQ(set.loadType(two), 1);
  EXPECT_EQ(std::filesystem::file_size(log), sizeBefore);
  EXPECT_EQ(schemeNames(set).size(), 3u);

  EXPECT_EQ(set.loadType(none), 1);
  EXPECT_EQ(none->scheme, nullptr);
  EXPECT_EQ(set.loadType(nullptr), 0);

  EXPECT_EQ(logRuns(log),
            (std::vector<std::vector<std::string>>{
                {"scheme 'late' not found during linking into scheme 'host'"},
                {"error linking type 'Early' with scheme 'late'",
                 "scheme 'late' not found during linking into scheme 'host'"},
                {"cannot include file 'missing.hrc'"},
                {"cannot find color define 'bogus' in extra.hrc",
                 "found type block 'No scheme' without scheme tag"},
            }));
}

TEST(LazyLoad, LaterSchemeChildWinsAndValuelessOneIsSkipped) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", wrapMain(R"(
<scheme name="a"></scheme><scheme name="b"></scheme>
<type descr="Two" exts="/x/"><scheme value="a"/><scheme value="b"/><scheme x="1"/></type>
<type descr="Valueless" exts="/y/"><scheme x="1"/><load x="1"/></type>
<type descr="Open" exts="/z/">
<type exts="/w/" descr="No end tag">
)"));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  FileType* twoSchemes = set.nextType(nullptr);
  FileType* valueless = set.nextType(twoSchemes);
  ASSERT_TRUE(twoSchemes && valueless);
  EXPECT_EQ(set.nextType(valueless), nullptr);  // types without end tag are dropped
  set.loadType(twoSchemes);
  set.loadType(valueless);
  EXPECT_EQ(twoSchemes->scheme, set.schemes->next);
  EXPECT_EQ(valueless->schemeName, nullptr);
  EXPECT_EQ(logRuns(log), (std::vector<std::vector<std::string>>{
                              {}, {}, {"found type block 'Valueless' without scheme tag"}}));
}
