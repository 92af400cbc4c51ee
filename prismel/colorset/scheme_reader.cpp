// Building one scheme from its element: the rules in document order ("regexp", "block",
// "include") and the keyword groups, sized by a counting pass and sorted at the end.
#include <cstdio>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"
#include "prismel/regexp/heap_block.h"
#include "prismel/regexp/pattern_check.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

namespace {

// Absent, or "true": the group's words are compared with case.
int groupMatchesCase(MarkupElement* keywords) {
  const char* matchCase = keywords->getAttribute("matchcase");
  return matchCase == nullptr || nameEquals(matchCase, "true");
}

// The counting pass and readKeywords both choose children by this test, so the room reserved for a
// table covers the entries added later.
int isKeywordChild(MarkupElement* node) {
  return nameEquals(node->name, "word") || nameEquals(node->name, "symb");
}

}  // namespace

// With `before` null the whole set is searched. Otherwise a scheme is returned only when its order
// number is lower than that of `before`.
Scheme* ColorSet::findScheme(const char* name, const Scheme* before) const {
  int order = 0;
  Scheme* found = schemeIndex.find(name, &order);
  if (found == nullptr || before == nullptr) return found;
  // Scheme names are unique in the set, so `before` is the first of its own name.
  int beforeOrder = 0;
  if (schemeIndex.find(before->name, &beforeOrder) != before) {
    // Not an indexed scheme (the trailing empty one): every indexed scheme stands before it.
    return found;
  }
  // The comparison is strict, so a scheme does not find itself: with `before` at order 2, orders 0
  // and 1 are found, while 2 and 3 give null.
  return order < beforeOrder ? found : nullptr;
}

// A pattern that fails to compile is logged but still returned, so callers keep the rule and its
// place in the list.
Regexp* ColorSet::compileRulePattern(const char* pattern, int anchored) {
  Regexp* expr = new Regexp(pattern);
  if (!expr->isValid()) {
    logMessage("fault compiling regexp '%.*s%s' in '%s'\n", shownPatternLength(pattern), pattern,
               shownPatternTail(pattern), currentFile);
  }
  expr->setAnchored(anchored);
  return expr;
}

void ColorSet::readRuleColors(MarkupElement* element, SchemeRule* rule) {
  for (int slot = 0; slot < MatchSlots; ++slot) {
    char attribute[8];
    // Hexadecimal gives one digit for each slot, slot 10 reading "colora"; five letters, the digit
    // and the terminator take 7 of the 8 bytes.
    std::snprintf(attribute, sizeof attribute, "color%x", slot);
    rule->colors[slot] = colorAttribute(element, attribute);
  }
}

// Returns 1 once the rule is filled in. Each return of 0 comes before the first write to the rule,
// so the caller can use the same empty rule for the next element.
int ColorSet::readRegexpRule(MarkupElement* element, SchemeRule* rule) {
  const char* start = element->getAttribute("start");
  if (start == nullptr) return 0;
  const char* end = element->getAttribute("end");
  // The start pattern is anchored because it is tried at one column only; the end pattern is left
  // free to search forward.
  Regexp* startExpr = compileRulePattern(start, 1);
  Regexp* endExpr = end != nullptr ? compileRulePattern(end, 0) : nullptr;
  if (!holdRule(startExpr, endExpr, nullptr)) return 0;
  rule->lowPriority = nameEquals(element->getAttribute("prior"), "low");
  rule->kind = RuleRegexp;
  rule->start = startExpr;
  rule->end = endExpr;
  readRuleColors(element, rule);
  // Only a rule with an end pattern has a slot 0 value of 0 replaced; a rule with a start pattern
  // alone keeps the 0.
  if (rule->end != nullptr && rule->colors[0] == 0) rule->colors[0] = NoColor;
  return 1;
}

// All three attributes are checked before a pattern is compiled, so an incomplete block allocates
// nothing and leaves the rule empty.
int ColorSet::readBlockRule(MarkupElement* element, SchemeRule* rule) {
  const char* start = element->getAttribute("start");
  const char* end = element->getAttribute("end");
  const char* inner = element->getAttribute("scheme");
  if (start == nullptr) {
    logMessage("'Start' block tag not found in '%s'\n", currentFile);
    return 0;
  }
  if (end == nullptr) {
    logMessage("'End' block tag not found in '%s'\n", currentFile);
    return 0;
  }
  if (inner == nullptr) {
    logMessage("block without scheme in '%s'\n", currentFile);
    return 0;
  }
  Regexp* startExpr = compileRulePattern(start, 1);
  Regexp* endExpr = compileRulePattern(end, 0);
  if (!holdRule(startExpr, endExpr, inner)) return 0;
  rule->lowPriority = nameEquals(element->getAttribute("prior"), "low");
  rule->kind = RuleBlock;
  rule->start = startExpr;
  rule->end = endExpr;
  readRuleColors(element, rule);
  if (rule->colors[0] == 0) rule->colors[0] = NoColor;
  // Only the name is stored here; `rule->scheme` stays null until linking, so a block may name a
  // scheme that is defined later.
  rule->schemeName = copyText(inner);
  return 1;
}

void ColorSet::readKeywords(MarkupElement* element, Scheme* scheme) {
  // Every group with the same case setting adds to the same table, in document order.
  KeywordTable* table = groupMatchesCase(element) ? scheme->caseTables[0] : scheme->noCaseTables[0];
  for (MarkupElement* child = element->getFirstChild(); child != nullptr;
       child = child->getNext()) {
    if (!isKeywordChild(child)) continue;
    readingElement(child);
    // Stopping here keeps the words already added, and readScheme still sorts them.
    if (!countLoadElement()) return;
    const char* word = child->getAttribute("name");
    // The counting pass did count such a child, so a table may have more room reserved than it
    // uses.
    if (word == nullptr || word[0] == 0) continue;
    // The group's colour is the default, and a word's own color attribute replaces it.
    ColorValue color = colorAttribute(element, "color");
    if (child->getAttribute("color") != nullptr) color = colorAttribute(child, "color");
    // Words longer than an entry holds, and words past the table's limit, are skipped.
    table->add(word, nameEquals(child->name, "symb"), color);
  }
}

// Returns 0 for a missing name, a name already defined or a refused size, in each case before
// `scheme` is changed. After that point it returns 1, even if reading stops early.
int ColorSet::readScheme(MarkupElement* element, Scheme* scheme) {
  const char* name = element->getAttribute("name");
  if (name == nullptr) {
    logMessage("found scheme without name in '%s'\n", currentFile);
    return 0;
  }
  if (findScheme(name, nullptr) != nullptr) return 0;  // the first definition stands

  int32_t caseCount = 0, noCaseCount = 0;
  for (MarkupElement* group = element->getFirstChild(); group != nullptr;
       group = group->getNext()) {
    if (!nameEquals(group->name, "keywords")) continue;
    int32_t& count = groupMatchesCase(group) ? caseCount : noCaseCount;
    for (MarkupElement* child = group->getFirstChild(); child != nullptr;
         child = child->getNext()) {
      // The cap holds for the sum over all groups of one case setting, and so bounds both the size
      // computed below and the reservation.
      if (isKeywordChild(child) && count < MaxKeywordEntries) ++count;
    }
  }
  // What the scheme keeps besides its rules: itself, its name, its trailing empty rule, its two
  // tables and their entries.
  const long schemeBytes = heapBlockBytes(sizeof(Scheme)) + copiedTextBytes(name) +
                           heapBlockBytes(sizeof(SchemeRule)) +
                           2 * heapBlockBytes(sizeof(KeywordTable)) +
                           heapBlockBytes(caseCount * long{sizeof(KeywordEntry)}) +
                           heapBlockBytes(noCaseCount * long{sizeof(KeywordEntry)});
  // The whole fixed cost is put to the limit before the first allocation, so a refusal leaves
  // nothing to undo.
  if (!countHeld(schemeBytes)) return 0;
  scheme->name = copyText(name);
  // The order number grows by one for each scheme accepted; findScheme compares these numbers to
  // tell which scheme stands earlier.
  schemeIndex.add(scheme->name, scheme, schemesIndexed++);
  scheme->caseTables[0] = new KeywordTable(1);
  scheme->noCaseTables[0] = new KeywordTable(0);
  // Only slot 0 is in use so far; slots from 1 on are for tables borrowed from included schemes.
  scheme->tableCount = 1;
  scheme->caseTables[0]->reserve(caseCount);
  scheme->noCaseTables[0]->reserve(noCaseCount);

  scheme->rules = new SchemeRule();
  // `tail` is always the empty last rule. An accepted element fills it in place and a new empty
  // one is appended, so two rules make a list of three nodes.
  SchemeRule* tail = scheme->rules;
  for (MarkupElement* child = element->getFirstChild(); child != nullptr;
       child = child->getNext()) {
    const char* kind = child->name;
    // Only named children count towards the limit. Reaching it ends the loop but not the method:
    // the rules read so far stay and the tables are still sorted.
    if (kind != nullptr && !countLoadElement()) break;
    int accepted = 0;
    readingElement(child);
    if (nameEquals(kind, "include")) {
      const char* included = child->getAttribute("scheme");
      if (included == nullptr) {
        logMessage("including scheme without parameter in scheme '%s'\n", scheme->name);
      } else if (holdRule(nullptr, nullptr, included)) {
        // An include takes its place in rule order with just a name; `includedRules` is still null
        // here.
        tail->kind = RuleInclude;
        tail->schemeName = copyText(included);
        accepted = 1;
      }
    } else if (nameEquals(kind, "regexp")) {
      accepted = readRegexpRule(child, tail);
    } else if (nameEquals(kind, "block")) {
      accepted = readBlockRule(child, tail);
    } else if (nameEquals(kind, "keywords")) {
      // `accepted` stays 0, since keywords go into the tables and add no rule to the list.
      readKeywords(child, scheme);
    }
    if (accepted) {
      tail->sourceFile = sourceFile;
      tail->sourceLine = child->line;
      tail->next = new SchemeRule();
      tail = tail->next;
    }
  }
  // Sorting waits until the loop is over because several groups, placed anywhere among the rules,
  // may have added to one table.
  sortAndIndex(scheme->caseTables[0], 1);
  sortAndIndex(scheme->noCaseTables[0], 0);
  return 1;
}

}  // namespace prismel
