// Building the per-byte candidate lists of a scheme.
#include "prismel/engine/rule_index.h"

#include <map>
#include <unordered_set>

#include "prismel/colorset/keyword_table.h"
#include "prismel/colorset/scheme.h"
#include "prismel/markup/ascii.h"
#include "prismel/regexp/char_class.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

namespace {

// Rules that fail here get no place in the index at all: other kinds than regexp and block, a
// missing or invalid start pattern, and a block without an end pattern.
bool canMatch(const SchemeRule* rule) {
  if (rule->kind != RuleRegexp && rule->kind != RuleBlock) return false;
  if (!rule->start || !rule->start->isValid()) return false;
  if (rule->kind == RuleBlock && !rule->end) return false;
  return true;
}

// A negative firstIndex means that no entry begins with b. The range's upper end is not clamped to
// the table's count here, so code that goes on to read the entries has to clamp it first, as
// hasSymbol and lookupFor do.
bool hasEntries(const KeywordTable* table, unsigned char b) {
  if (!table || table->count <= 0 || !table->entries) return false;
  const int first = table->firstIndex[b];
  return first >= 0 && table->lastIndex[b] >= first;
}

bool hasSymbol(const KeywordTable* table, unsigned char b) {
  if (!hasEntries(table, b)) return false;
  int last = table->lastIndex[b];
  if (last >= table->count) last = table->count - 1;
  for (int e = table->firstIndex[b]; e <= last; ++e)
    if (table->entries[e].isSymbol) return true;
  return false;
}

// Goes through the table one first byte at a time: a byte is added to pure only when every live
// entry of its range is a plain word, and only then are its entries put into words. A null or
// empty table yields a lookup with neither.
std::unique_ptr<KeywordLookup> lookupFor(const KeywordTable* table) {
  auto lookup = std::make_unique<KeywordLookup>();
  lookup->table = table;
  lookup->exact = table && table->matchCase ? 1 : 0;
  lookup->pure.clear();
  if (!table || table->count <= 0 || !table->entries) return lookup;
  const bool exact = lookup->exact != 0;
  for (unsigned b = 0; b < 256; ++b) {
    const int first = table->firstIndex[b];
    int last = table->lastIndex[b];
    if (first < 0 || last < first) continue;
    if (last >= table->count) last = table->count - 1;
    // An entry whose first byte differs never matches here (the sort may leave such entries
    // inside a range); only the others decide.
    auto live = [&](int e) {
      const KeywordEntry& entry = table->entries[e];
      if (entry.length <= 0) return true;  // never matches, but keeps the range off the fast path
      const unsigned char c = static_cast<unsigned char>(entry.text[0]);
      // In a table without case the entry is folded but b is not, so its entries are live only
      // under the lower-case byte.
      return (exact ? c : lowerAscii(c)) == b;
    };
    bool pure = true;
    for (int e = first; e <= last && pure; ++e) {
      if (!live(e)) continue;
      const KeywordEntry& entry = table->entries[e];
      // One live entry that is a symbol, empty or too long keeps the whole byte out of pure. The
      // length limit also guarantees that the copy into mapped below stays within its buffer.
      pure = !entry.isSymbol && entry.length > 0 && entry.length <= MaxKeywordLength;
      for (int i = 0; pure && i < entry.length; ++i)
        pure = isWordish(static_cast<unsigned char>(entry.text[i]));
    }
    if (!pure) continue;
    lookup->pure.add(b);
    for (int e = first; e <= last; ++e) {
      if (!live(e)) continue;
      // An entry is met by the scan only when no earlier entry of its range is a prefix of it.
      // An earlier entry that is not met has an earlier prefix that is, so looking up every
      // prefix among the entries kept so far (those of other first bytes cannot be prefixes)
      // decides it in at most MaxKeywordLength look-ups.
      char mapped[MaxKeywordLength];
      const KeywordEntry& entry = table->entries[e];
      for (int i = 0; i < entry.length; ++i)
        mapped[i] = exact
                        ? entry.text[i]
                        : static_cast<char>(lowerAscii(static_cast<unsigned char>(entry.text[i])));
      // With "do" before "double", the prefix of length 2 is found and "double" is dropped; in the
      // opposite order both are kept. Because k runs up to the full length, a repeated entry finds
      // its first copy and is dropped too.
      bool reachable = true;
      for (int k = 1; k <= entry.length && reachable; ++k)
        reachable = !lookup->words.find(std::string_view(mapped, static_cast<size_t>(k)));
      if (!reachable) continue;
      // The key in words is a view of the string stored in texts, not of mapped, which is gone
      // after this pass. That string must therefore stay in place for as long as words is used.
      lookup->texts.emplace_back(mapped, static_cast<size_t>(entry.length));
      lookup->words.emplace(std::string_view(lookup->texts.back()), e);
    }
  }
  return lookup;
}

// Whether the test after the first byte already scans the run that prefixThenRun found (one byte
// before it): then the second test adds nothing but its cost.
bool sameRunAfterFirstByte(const RuleIndex::Candidate& candidate, int offset, const ByteSet& run) {
  if (!candidate.skipAfter || offset != 1) return false;
  for (int i = 0; i < 4; ++i)
    if (candidate.skipAfter->bits[i] != run.bits[i]) return false;
  return true;
}

}  // namespace

// The keyword test comes first, so a byte that is a word character in both senses counts as
// LeftKeywordWord.
static constexpr std::array<uint8_t, 256> makeLeftClasses() {
  std::array<uint8_t, 256> of{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    of[b] = isWordish(c) ? RuleIndex::LeftKeywordWord
                         : (isWordChar(c) ? RuleIndex::LeftPatternWord : RuleIndex::LeftOther);
  }
  return of;
}

const std::array<uint8_t, 256> RuleIndex::leftClasses = makeLeftClasses();

// The order of the steps matters: buildKeywordLookups reads the keywordBytes set by
// markKeywordBytes, and buildQuiet reads the classes made by buildClasses. complete is set last,
// since LineParser::switchIndex takes up an index only when it is set.
RuleIndex::RuleIndex(const Scheme* scheme) : complete(0), hiddenInert(0) {
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 256; ++i) quiet[k][i] = 0;
  // Holds the offset of a row in quiet rather than its number, so a byte of class 2 gives 512.
  for (int i = 0; i < 256; ++i) quietRowAfter[i] = static_cast<uint16_t>(leftClasses[i] * 256);
  keywordBytes.clear();
  symbolBytes.clear();
  wordBytes.clear();
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) classOf[k][i] = 0;
  // Two equal bounds make class 0 an empty list, which is what each zeroed classOf entry refers to
  // until buildClasses replaces them.
  classStart.assign(2, 0);

  if (scheme) {
    markKeywordBytes(*scheme);
    buildKeywordLookups(*scheme);
  }
  // Per candidate, in try order: the bytes it can start at and what it needs of the column.
  std::vector<ByteSet> sets;
  std::vector<StartNeeds> needs;
  std::unordered_set<const SchemeRule*> seen;
  walkSchemeRules(scheme ? scheme->rules : nullptr, [&](const SchemeRule* rule) {
    // A rule reached a second time, as through another include, keeps only its first place in the
    // try order.
    if (!canMatch(rule) || !seen.insert(rule).second) return 0;
    ByteSet s;
    anchoredStartBytes(*rule->start, &s);
    if (s.empty()) return 0;
    // sets, needs and rules grow together, only after both early returns, so position i means the
    // same rule in all three. buildClasses stores these positions in lists.
    sets.push_back(s);
    needs.push_back(startNeeds(*rule->start));
    rules.push_back(candidateFor(rule));
    return 0;
  });
  buildClasses(sets, needs);
  buildQuiet();
  hiddenInert = lists.empty() ? 1 : 0;
  complete = 1;
}

void RuleIndex::markKeywordBytes(const Scheme& scheme) {
  int tables = scheme.tableCount;
  if (tables > MaxTableSlots) tables = MaxTableSlots;
  for (int t = 0; t < tables; ++t) {
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char c = static_cast<unsigned char>(b);
      // Tables without case are asked for the folded byte, so an entry under "i" marks both "i"
      // and "I".
      if (hasEntries(scheme.noCaseTables[t], lowerAscii(c)) || hasEntries(scheme.caseTables[t], c))
        keywordBytes.add(b);
      if (hasSymbol(scheme.noCaseTables[t], lowerAscii(c)) || hasSymbol(scheme.caseTables[t], c))
        symbolBytes.add(b);
    }
  }
}

void RuleIndex::buildKeywordLookups(const Scheme& scheme) {
  int tables = scheme.tableCount;
  if (tables > MaxTableSlots) tables = MaxTableSlots;
  for (int t = 0; t < tables; ++t) keywordLookups.push_back(lookupFor(scheme.noCaseTables[t]));
  for (int t = 0; t < tables; ++t) keywordLookups.push_back(lookupFor(scheme.caseTables[t]));
  for (unsigned b = 0; b < 256; ++b) {
    // A byte remains single only if every table with entries for it matches case and is pure
    // there. One table without case that has entries under its folded form rules it out.
    bool single = keywordBytes.has(b);
    for (const auto& lookup : keywordLookups) {
      const unsigned char ch =
          lookup->exact ? static_cast<unsigned char>(b) : lowerAscii(static_cast<unsigned char>(b));
      if (!hasEntries(lookup->table, ch)) continue;
      single = single && lookup->exact && lookup->pure.has(ch);
    }
    if (single) wordBytes.add(b);
  }
  for (const auto& lookup : keywordLookups) {
    if (!lookup->exact) continue;
    for (const auto& slot : lookup->words.slots())
      if (slot.used && wordBytes.has(static_cast<unsigned char>(slot.key[0])))
        firstWords.emplace(slot.key, FirstWord{lookup->table, slot.value});
  }
}

// Candidates hold the returned pointer, so filterSets must not move its elements as it grows.
const ByteSet* RuleIndex::keepSet(const ByteSet& set) {
  filterSets.push_back(set);
  return &filterSets.back();
}

RuleIndex::RunMemo* RuleIndex::newRunMemo(const ByteSet& set) {
  RunMemo& memo = runMemos.emplace_back();
  for (unsigned b = 0; b < 256; ++b) memo.member[b] = set.has(b) ? 1 : 0;
  return &memo;
}

// Filters that do not apply stay null. The run filter is tried only when skipThenNeed finds
// nothing. skip and need are refilled along the way, which is fine because keepSet stores copies.
RuleIndex::Candidate RuleIndex::candidateFor(const SchemeRule* rule) {
  Candidate candidate{rule,    nullptr, nullptr, false, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, 0,     nullptr, nullptr};
  ByteSet skip, need;
  if (afterFirstByte(*rule->start, &skip, &need)) {
    candidate.skipAfter = keepSet(skip);
    candidate.needAfter = keepSet(need);
    candidate.skipAfterRun = newRunMemo(skip);
  }
  int atEnd = 0;
  if (skipThenNeed(*rule->start, &skip, &need, &atEnd)) {
    candidate.skip = keepSet(skip);
    candidate.need = keepSet(need);
    candidate.needEnd = atEnd != 0;
    candidate.skipRun = newRunMemo(skip);
  } else if (int offset = 0; prefixThenRun(*rule->start, &offset, &skip, &need) &&
                             !sameRunAfterFirstByte(candidate, offset, skip)) {
    candidate.run = keepSet(skip);
    // The complement is kept because a run of notNeed bytes ends exactly at the first byte of
    // need.
    ByteSet notNeed = need;
    for (uint64_t& word : notNeed.bits) word = ~word;
    candidate.notNeed = keepSet(notNeed);
    candidate.runOffset = offset;
    candidate.runEnd = newRunMemo(skip);
    candidate.needAt = newRunMemo(notNeed);
  }
  return candidate;
}

void RuleIndex::buildClasses(const std::vector<ByteSet>& sets,
                             const std::vector<StartNeeds>& needs) {
  // Group (context, byte) pairs by their candidate list (positions in rules, in try order).
  std::map<std::vector<uint32_t>, int> classes;
  // Pointers to the map's keys stay valid while it grows, as std::map never moves its nodes. At
  // most 3 * 256 classes can arise, so their numbers fit in uint16_t.
  std::vector<const std::vector<uint32_t>*> keys;
  std::vector<uint32_t> key;
  for (int k = 0; k < 3; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      key.clear();
      for (size_t i = 0; i < sets.size(); ++i) {
        // If rule 0 needs the line start, rule 1 needs nothing and both can begin with "#", then
        // "#" gets the list {0, 1} at the line start and {1} in the other two contexts.
        const bool allowed =
            !(needs[i].lineStart && k != AtLineStart) && !(needs[i].noWordBefore && k == AfterWord);
        if (allowed && sets[i].has(b)) key.push_back(static_cast<uint32_t>(i));
      }
      const auto placed = classes.emplace(key, static_cast<int>(keys.size()));
      if (placed.second) keys.push_back(&placed.first->first);
      classOf[k][b] = static_cast<uint16_t>(placed.first->second);
    }
  }
  // Class c owns lists[classStart[c]] up to but not including lists[classStart[c + 1]], so there
  // is one bound more than classes. Lists of 2, 0 and 1 positions give the bounds 0, 2, 2, 3.
  classStart.assign(1, 0);
  for (const std::vector<uint32_t>* list : keys) {
    lists.insert(lists.end(), list->begin(), list->end());
    classStart.push_back(static_cast<uint32_t>(lists.size()));
  }
}

// Marks the bytes at which nothing can begin, for each class of the byte before. Both word classes
// share the AfterWord rule lists, but only LeftKeywordWord also stops word keywords.
void RuleIndex::buildQuiet() {
  const unsigned char signatureByte = lowerAscii(static_cast<unsigned char>(SignatureLiteral[0]));
  for (int prev = 0; prev < 4; ++prev) {
    const Context context =
        prev == LeftLineStart ? AtLineStart : (prev == LeftOther ? AfterOther : AfterWord);
    const bool afterWordish = prev == LeftKeywordWord;
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char c = static_cast<unsigned char>(b);
      const uint16_t k = classOf[context][b];
      const bool noRule = classStart[k] == classStart[k + 1];
      const bool noSignature = lowerAscii(c) != signatureByte;
      // Behind a keyword word byte only a symbol entry can still begin, so a byte that starts
      // nothing but word keywords is quiet there and not after a space.
      const bool noKeyword = !keywordBytes.has(b) || (afterWordish && !symbolBytes.has(b));
      uint8_t q = 0;
      // A keyword only adds colour, so it blocks QuietVisible alone, while a candidate rule or the
      // signature's first byte, in either case, blocks both flags.
      if (noRule && noSignature) {
        q |= QuietHidden;
        if (noKeyword) q |= QuietVisible;
      }
      quiet[prev][b] = q;
    }
  }
}

}  // namespace prismel
