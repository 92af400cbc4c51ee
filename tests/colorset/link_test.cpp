// Linking: include chains flattened into table slots, includes that must stand earlier, blocks
// linked across the whole main load, missing names reported at every run, the slot bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

namespace {

// Checks how schemes, blocks and types are tied together by name. Each test writes a colour set to
// a scratch directory, loads it, and compares the link messages in the log with the pointers and
// slot counts left in the schemes. The first test goes on to load types, which runs the linking
// again. This lookup compares names with case and stops at a scheme without a name, since a null
// name cannot be compared.
Scheme* schemeNamed(const ColorSet& set, const std::string& name) {
  for (Scheme* s = set.schemes; s != nullptr && s->name != nullptr; s = s->next)
    if (name == s->name) return s;
  return nullptr;
}

// "BASE" has to find "base", so include names match without case. "outer" names a scheme that only
// later.hrc brings and then itself; neither stands before it, so both includes fail. The block
// naming "later" does succeed, as blocks are linked against the whole load.
const char* const ChainFile = R"(
<scheme name="base"><keywords><word name="b"/></keywords></scheme>
<scheme name="mid"><include scheme="BASE"/></scheme>
<scheme name="top"><include scheme="mid"/><include scheme="missingOne"/></scheme>
<scheme name="outer"><include scheme="inner"/><include scheme="outer"/></scheme>
<scheme name="blocks">
  <block start="/a/" end="/b/" scheme="later"/>
  <block start="/c/" end="/d/" scheme="nowhere"/>
</scheme>
<include name="later.hrc"/>
<type descr="Top" exts="/x/"><scheme value="top"/></type>
<type descr="Bad" exts="/y/"><scheme value="absent"/></type>
)";

// Messages follow the order of the schemes in the file. The type naming "absent" has no line here,
// because types are not linked before they are loaded.
const std::vector<std::string> LinkMessages = {
    "cannot include scheme 'missingOne' into scheme 'top'",
    "cannot include scheme 'inner' into scheme 'outer'",
    "cannot include scheme 'outer' into scheme 'outer'",
    "scheme 'nowhere' not found during linking into scheme 'blocks'",
};

}  // namespace

TEST(Link, ChainSlotsBlocksAndMessages) {
  ScratchDir scratch;
  scratch.write("later.hrc", "<scheme name=\"later\"></scheme><scheme name=\"inner\"></scheme>");
  std::string main = scratch.write("colorset.hrc", wrapMain(ChainFile));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  EXPECT_EQ(logMessages(log), LinkMessages);

  Scheme* base = schemeNamed(set, "base");
  Scheme* mid = schemeNamed(set, "mid");
  Scheme* top = schemeNamed(set, "top");
  ASSERT_TRUE(base && mid && top);
  EXPECT_EQ(base->tableCount, 1);
  EXPECT_EQ(mid->tableCount, 2);
  // One slot of its own plus the two of "mid", which already contain those of "base". The missing
  // include adds none.
  EXPECT_EQ(top->tableCount, 3);
  // Slot 0 holds a scheme's own table and included ones follow, so "top" must list its own, then
  // that of "mid", then that of "base". The slots share the same table objects, hence the
  // comparison by pointer.
  const KeywordTable* topCase[] = {top->caseTables[0], mid->caseTables[0], base->caseTables[0]};
  const KeywordTable* topNoCase[] = {top->noCaseTables[0], mid->noCaseTables[0],
                                     base->noCaseTables[0]};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(top->caseTables[k], topCase[k]) << k;
    EXPECT_EQ(top->noCaseTables[k], topNoCase[k]) << k;
  }
  EXPECT_EQ(top->caseTables[3], nullptr);
  // Each include is a rule of its own, in file order: the only rule of "mid" leads to the rules of
  // "base", while the second rule of "top" is the failed include and leads nowhere.
  EXPECT_EQ(mid->rules->includedRules, base->rules);
  EXPECT_EQ(top->rules->next->includedRules, nullptr);
  EXPECT_EQ(schemeNamed(set, "outer")->tableCount, 1);

  // A block links to a scheme that stands later (in a later include of the main file);
  // one whose scheme is missing loses its start pattern.
  SchemeRule* toLater = schemeNamed(set, "blocks")->rules;
  EXPECT_EQ(toLater->scheme, schemeNamed(set, "later"));
  EXPECT_NE(toLater->start, nullptr);
  EXPECT_EQ(toLater->next->scheme, nullptr);
  EXPECT_EQ(toLater->next->start, nullptr);

  // Every run reports what is still unresolved; a loaded type names its missing scheme.
  FileType* topType = set.nextType(nullptr);
  FileType* badType = set.nextType(topType);
  ASSERT_TRUE(topType && badType);
  EXPECT_EQ(topType->scheme, nullptr);  // not loaded yet
  EXPECT_EQ(set.loadType(topType), 1);
  EXPECT_EQ(topType->scheme, top);
  EXPECT_EQ(set.loadType(badType), 1);
  EXPECT_EQ(badType->scheme, nullptr);
  std::vector<std::string> badRun = {"error linking type 'Bad' with scheme 'absent'"};
  badRun.insert(badRun.end(), LinkMessages.begin(), LinkMessages.end());
  // Three runs: the main load, then one for each loaded type. Loading "Top" links cleanly and only
  // repeats the old messages; "Bad" puts its own message in front of them.
  EXPECT_EQ(logRuns(log), (std::vector<std::vector<std::string>>{LinkMessages, LinkMessages, badRun}));
  EXPECT_EQ(top->tableCount, 3);  // rebuilt, not appended to
}

TEST(Link, IncludesThatWouldPassTheSlotBoundAreRefused) {
  ScratchDir scratch;
  std::string body = "<scheme name=\"s0\"></scheme>\n";
  // Each scheme includes the one before, so s0 has 1 slot, s1 has 2 and s(i) has i + 1. The scheme
  // numbered MaxTableSlots - 1 is exactly full, and the next would need one slot too many.
  for (int i = 1; i <= MaxTableSlots; ++i)
    body += "<scheme name=\"s" + std::to_string(i) + "\"><include scheme=\"s" +
            std::to_string(i - 1) + "\"/></scheme>\n";
  // 62 slots from s61 after its own, then one more fits; a third include no longer does.
  body += "<scheme name=\"wide\"><include scheme=\"s61\"/><include scheme=\"s0\"/>"
          "<include scheme=\"s0\"/></scheme>\n";
  std::string main = scratch.write("colorset.hrc", wrapMain(body));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  const std::string last = "s" + std::to_string(MaxTableSlots);
  const std::string full = "s" + std::to_string(MaxTableSlots - 1);
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "cannot include scheme '" + full + "' into scheme '" + last + "'",
                                  "cannot include scheme 's0' into scheme 'wide'",
                              }));
  EXPECT_EQ(schemeNamed(set, full)->tableCount, MaxTableSlots);
  // A refused include is left out as a whole: the scheme keeps just its own slot instead of taking
  // as many tables as would fit.
  EXPECT_EQ(schemeNamed(set, last)->tableCount, 1);
  EXPECT_EQ(schemeNamed(set, last)->rules->includedRules, nullptr);
  Scheme* wide = schemeNamed(set, "wide");
  EXPECT_EQ(wide->tableCount, MaxTableSlots);
  // The last slot was filled by the first direct include of s0, so the bound itself can still be
  // reached.
  EXPECT_EQ(wide->caseTables[MaxTableSlots - 1], schemeNamed(set, "s0")->caseTables[0]);
}
