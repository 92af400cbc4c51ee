// Scheme parsing: rule lists in document order with their colour slots and expressions, the
// faults that drop or keep a rule, and keyword groups routed to their tables.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/regexp/pattern_check.h"
#include "prismel/regexp/regexp.h"
#include "scratch_dir.h"

using namespace prismel;

namespace {
// Index arrays are keyed by unsigned bytes.
constexpr int byte(char c) { return static_cast<unsigned char>(c); }
}  // namespace
using namespace colorset_test;

namespace {

// One scheme mixing rules that are kept with rules that are dropped, so a dropped rule must leave
// no gap in the list. Of the faulty elements, the regexp with only an end goes without a message,
// while each of the four incomplete blocks logs one. "LOW" and "RULES" are in capitals because the
// priority value and the scheme names are compared without case.
const char* const RulesFile = R"(
<define name="kw" value="0x0E"/>
<scheme name="Inner"></scheme>
<scheme name="Rules">
  <regexp start="/a/" color1="2"/>
  <keywords><word name="if"/></keywords>
  <regexp start="/b/" end="/c/" prior="LOW" color2="kw" colorf="kw/1"/>
  <regexp end="/x/"/>
  <block start="/\{/" end="/\}/" scheme="Inner" color0="3" colorf="5"/>
  <block start="/\(/" end="/\)/" scheme="Inner" prior="high"/>
  <block end="/x/" scheme="Inner"/>
  <block start="/x/" scheme="Inner"/>
  <block start="/x/" end="/y/"/>
  <block scheme="Inner"/>
  <include scheme="Inner"/>
  <include x="1"/>
  <regexp start="broken" end="/ok/" color0="0"/>
  <other start="/z/"/>
</scheme>
<scheme><regexp start="/q/"/></scheme>
<scheme name="RULES"><regexp start="/never/"/></scheme>
)";

// What one node of the rule list must hold; the rows of the table below stand in list order.
struct RuleExpectation {
  uint8_t kind;
  // Tells only whether an end pattern exists, not whether it compiled.
  int hasEnd;
  int lowPriority;
  // The value of slot 0 alone; the other slots are checked by hand after the loop.
  ColorValue color0;
  // Null means that the rule must carry no scheme name.
  const char* schemeName;
};

}  // namespace

TEST(SchemeReader, RuleListColoursAndMessages) {
  ScratchDir scratch;
  std::string main = scratch.write("colorset.hrc", wrapMain(RulesFile));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  // The whole log is compared, so an extra message fails as well as a missing one. The second
  // scheme "RULES" is dropped without a message, hence the last entry is the one for the unnamed
  // scheme.
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "'Start' block tag not found in 'colorset.hrc'",
                                  "'End' block tag not found in 'colorset.hrc'",
                                  "block without scheme in 'colorset.hrc'",
                                  "'Start' block tag not found in 'colorset.hrc'",
                                  "including scheme without parameter in scheme 'Rules'",
                                  "fault compiling regexp 'broken' in 'colorset.hrc'",
                                  "found scheme without name in 'colorset.hrc'",
                              }));

  Scheme* inner = set.schemes;
  ASSERT_NE(inner, nullptr);
  Scheme* rules = inner->next;
  ASSERT_NE(rules, nullptr);
  ASSERT_STREQ(rules->name, "Rules");
  // The unnamed scheme and the second "rules" were dropped: only the trailing scheme follows.
  ASSERT_NE(rules->next, nullptr);
  // The list ends in a nameless node, not at the last real scheme, so code that walks it has to
  // test the name as well as the pointer, as schemeNames does.
  EXPECT_EQ(rules->next->name, nullptr);
  EXPECT_EQ(rules->next->next, nullptr);

  // Slot 0 depends on the form of the rule: the regexp with only a start has 0 when color0 is not
  // given, but rules with an end have NoColor, even "broken", which gives color0 as "0". The last
  // row is the empty RuleNone node that closes the list.
  const RuleExpectation expected[] = {
      {RuleRegexp, 0, 0, 0, nullptr},         {RuleRegexp, 1, 1, NoColor, nullptr},
      {RuleBlock, 1, 0, 3, "Inner"},          {RuleBlock, 1, 0, NoColor, "Inner"},
      {RuleInclude, 0, 0, 0, "Inner"},        {RuleRegexp, 1, 0, NoColor, nullptr},
      {RuleNone, 0, 0, 0, nullptr},
  };
  SchemeRule* rule = rules->rules;
  for (const RuleExpectation& e : expected) {
    // An assertion, because a list that is too short would otherwise be dereferenced at its null
    // end.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->kind, e.kind);
    EXPECT_EQ(rule->end != nullptr, e.hasEnd != 0);
    EXPECT_EQ(rule->lowPriority, e.lowPriority);
    EXPECT_EQ(rule->colors[0], e.color0);
    if (e.schemeName == nullptr) {
      EXPECT_EQ(rule->schemeName, nullptr);
    } else {
      EXPECT_STREQ(rule->schemeName, e.schemeName);
    }
    if (e.kind == RuleRegexp || e.kind == RuleBlock) {
      ASSERT_NE(rule->start, nullptr);
      // Start patterns are anchored and end patterns are not; this holds for the "broken" rule
      // too, although its start did not compile.
      EXPECT_EQ(rule->start->anchored, 1);
      EXPECT_EQ(rule->end == nullptr || rule->end->anchored == 0, true);
    } else {
      EXPECT_EQ(rule->start, nullptr);
    }
    rule = rule->next;
  }
  // The seven rows must use up the list exactly.
  EXPECT_EQ(rule, nullptr);

  SchemeRule* first = rules->rules;
  EXPECT_EQ(first->colors[1], 2);
  SchemeRule* second = first->next;
  EXPECT_EQ(second->colors[2], 0x0E);
  // The slot is a hex digit in the attribute name, so colorf fills slot 15. Its value "kw/1" is an
  // expression over the define: 0x0E divided by 1 stays 0x0E.
  EXPECT_EQ(second->colors[15], 0x0E);
  SchemeRule* block = second->next;
  EXPECT_EQ(block->colors[15], 5);
  EXPECT_EQ(block->scheme, inner);  // linked at the end of the main load
  // The fifth rule: the block with prior="high" lies between.
  SchemeRule* include = block->next->next;
  // The include points at the rules of the other scheme itself, not at a copy of them.
  EXPECT_EQ(include->includedRules, inner->rules);
  SchemeRule* broken = include->next;
  ASSERT_NE(broken->start, nullptr);
  EXPECT_EQ(broken->start->isValid(), 0);  // kept, matching nothing
  EXPECT_EQ(broken->end->isValid(), 1);
}

TEST(SchemeReader, KeywordGroupsFillTheirTables) {
  ScratchDir scratch;
  // One byte over the limit, so the table refuses the word although it was counted.
  std::string longWord(MaxKeywordLength + 1, 'k');
  std::string main = scratch.write("colorset.hrc", wrapMain(R"(
<define name="grp" value="6"/>
<scheme name="Words">
  <keywords color="grp">
    <word name="while"/>
    <symb name="+=" color="9"/>
    <word x="1"/>
    <word name=")" + longWord + R"("/>
    <other name="no"/>
  </keywords>
  <keywords matchcase="TRUE"><word name="Case"/></keywords>
  <keywords matchcase="false"><word name="ELSE"/></keywords>
  <keywords matchcase="yes" color="1"><word name="do"/></keywords>
</scheme>)"));
  // Without a log path the unusable words are simply skipped; the test looks only at the tables.
  ColorSet set(main.c_str(), nullptr);
  ASSERT_EQ(set.isLoaded(), 1);
  Scheme* s = set.schemes;
  ASSERT_STREQ(s->name, "Words");
  // Groups with the same case rule share one table. A group without matchcase and the one with
  // "TRUE" go to the table with case; "false" and also "yes" go to the one without.
  KeywordTable* withCase = s->caseTables[0];
  KeywordTable* noCase = s->noCaseTables[0];
  EXPECT_EQ(withCase->matchCase, 1);
  EXPECT_EQ(noCase->matchCase, 0);

  // Sized by the counting pass (every word and symb), filled only with usable names.
  EXPECT_EQ(withCase->capacity, 5);
  // The capacity of 5 is four from the first group, where "other" is not counted, plus "Case". The
  // word without a name and the overlong one are then refused, which leaves 3.
  ASSERT_EQ(withCase->count, 3);
  EXPECT_STREQ(withCase->entries[0].text, "+=");
  EXPECT_EQ(withCase->entries[0].isSymbol, 1);
  // An entry's own colour wins over the group's 6, which "while" below takes; "Case" has neither
  // and gets 0.
  EXPECT_EQ(withCase->entries[0].color, 9);
  EXPECT_STREQ(withCase->entries[1].text, "Case");
  EXPECT_EQ(withCase->entries[1].color, 0);
  EXPECT_STREQ(withCase->entries[2].text, "while");
  EXPECT_EQ(withCase->entries[2].isSymbol, 0);
  EXPECT_EQ(withCase->entries[2].color, 6);
  EXPECT_EQ(withCase->entries[2].length, 5);

  ASSERT_EQ(noCase->count, 2);
  EXPECT_STREQ(noCase->entries[0].text, "do");
  EXPECT_EQ(noCase->entries[0].color, 1);
  // The text keeps its capitals; only the comparison and the index key are lower-cased, so "ELSE"
  // is found under 'e' and not under 'E'.
  EXPECT_STREQ(noCase->entries[1].text, "ELSE");
  EXPECT_EQ(noCase->firstIndex[byte('e')], 1);
  EXPECT_EQ(noCase->firstIndex[byte('E')], -1);
  EXPECT_EQ(withCase->firstIndex[byte('w')], 2);
}

TEST(SchemeReader, TableStopsAtItsEntryLimit) {
  ScratchDir scratch;
  // Already in order, so the sort needs a single pass.
  std::string body = "<scheme name=\"Big\"><keywords>";
  char word[16];
  // The loop includes MaxKeywordEntries itself, so there is one word more than the table takes.
  // The last one, "w32767", is left out and "w32766" ends the table.
  for (int i = 0; i <= MaxKeywordEntries; ++i) {
    std::snprintf(word, sizeof word, "w%05d", i);
    body += std::string("<word name=\"") + word + "\"/>";
  }
  body += "</keywords></scheme>";
  std::string main = scratch.write("colorset.hrc", wrapMain(body));
  ColorSet set(main.c_str(), nullptr);
  ASSERT_EQ(set.isLoaded(), 1);
  KeywordTable* table = set.schemes->caseTables[0];
  ASSERT_EQ(table->count, MaxKeywordEntries);
  EXPECT_STREQ(table->entries[MaxKeywordEntries - 1].text, "w32766");
  EXPECT_EQ(table->firstIndex[byte('w')], 0);
  EXPECT_EQ(table->lastIndex[byte('w')], MaxKeywordEntries - 1);
}

// A pattern of megabytes is refused without being compiled, and its message shows the first
// MaxShownPatternLength bytes of it, not all of it.
TEST(SchemeReader, MessagesShowTheStartOfALongPattern) {
  ScratchDir scratch;
  const std::string body(10 * 1024 * 1024, 'a');
  std::string main = scratch.write(
      "colorset.hrc", wrapMain("<scheme name=\"Long\"><regexp start=\"/" + body +
                               "/\" color0=\"1\"/><regexp start=\"/(/\"/></scheme>"));
  std::string log = scratch.path("load.log");
  ColorSet set(main.c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  // The opening slash counts towards the limit, so only MaxShownPatternLength - 1 letters follow
  // it before the dots. The short pattern "/(/" is shown whole, and its message proves that
  // reading went on after the refused one.
  const std::string shown = "/" + body.substr(0, MaxShownPatternLength - 1) + "...";
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "fault compiling regexp '" + shown + "' in 'colorset.hrc'",
                                  "fault compiling regexp '/(/' in 'colorset.hrc'",
                              }));
}
