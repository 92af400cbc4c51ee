// Building the per-byte candidate lists of a scheme.
#include "prismel/engine/rule_index.h"

#include <map>

#include "prismel/colorset/keyword_table.h"
#include "prismel/colorset/scheme.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

namespace {

// Expanded rule lists longer than this (only reachable by includes that fan out many times) are
// not indexed.
constexpr size_t MaxIndexedRules = 4096;

bool canMatch(const SchemeRule* rule) {
  if (rule->kind != RuleRegexp && rule->kind != RuleBlock) return false;
  if (!rule->start || !rule->start->isValid()) return false;
  if (rule->kind == RuleBlock && !rule->end) return false;
  return true;
}

unsigned char lowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

bool hasEntries(const KeywordTable* table, unsigned char b) {
  if (!table || table->count <= 0) return false;
  const int first = table->firstIndex[b];
  return first >= 0 && table->lastIndex[b] >= first;
}

}  // namespace

RuleIndex::RuleIndex(const Scheme* scheme) : complete(0) {
  keywordBytes.clear();
  for (int i = 0; i < 256; ++i) classOf[i] = 0;
  classStart.assign(2, 0);

  if (scheme) {
    int tables = scheme->tableCount;
    if (tables > MaxTableSlots) tables = MaxTableSlots;
    for (int t = 0; t < tables; ++t) {
      for (unsigned b = 0; b < 256; ++b) {
        const unsigned char c = static_cast<unsigned char>(b);
        if (hasEntries(scheme->noCaseTables[t], lowerAscii(c)) ||
            hasEntries(scheme->caseTables[t], c))
          keywordBytes.add(b);
      }
    }
  }

  std::vector<const SchemeRule*> matchable;
  std::vector<ByteSet> sets;
  int visited = 0;
  const int tooLong = walkSchemeRules(scheme ? scheme->rules : nullptr, [&](const SchemeRule* rule) {
    if (++visited > static_cast<int>(MaxIndexedRules)) return 1;
    if (!canMatch(rule)) return 0;
    ByteSet s;
    anchoredStartBytes(*rule->start, &s);
    if (s.empty()) return 0;
    matchable.push_back(rule);
    sets.push_back(s);
    return 0;
  });
  if (tooLong) return;

  // Group bytes by their candidate list (as a bit string over the matchable rules).
  std::map<std::vector<bool>, int> classes;
  std::vector<std::vector<bool>> keys;
  for (unsigned b = 0; b < 256; ++b) {
    std::vector<bool> key(matchable.size());
    for (size_t i = 0; i < matchable.size(); ++i) key[i] = sets[i].has(b);
    auto found = classes.find(key);
    int c;
    if (found == classes.end()) {
      c = static_cast<int>(keys.size());
      if (c > 255) return;  // cannot happen with 256 bytes, kept for the uint8_t class ids
      classes.emplace(key, c);
      keys.push_back(key);
    } else {
      c = found->second;
    }
    classOf[b] = static_cast<uint8_t>(c);
  }
  classStart.assign(1, 0);
  for (const std::vector<bool>& key : keys) {
    for (size_t i = 0; i < key.size(); ++i)
      if (key[i]) rules.push_back(matchable[i]);
    classStart.push_back(static_cast<uint32_t>(rules.size()));
  }
  complete = 1;
}

}  // namespace prismel
