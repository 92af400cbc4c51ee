// Keyword matching: at a column no rule took, the entries of the scheme's keyword tables that
// begin with its byte are compared, and the first whole word found is coloured.
#include <algorithm>

#include "prismel/colorset/keyword_table.h"
#include "prismel/colorset/scheme.h"
#include "prismel/engine/color_merge.h"
#include "prismel/engine/line_parser.h"
#include "prismel/engine/rule_index.h"
#include "prismel/markup/ascii.h"

namespace prismel {

namespace {

// The entries of one keyword table that may match at a column whose byte is raw.
struct KeywordRange {
  unsigned char ch;  // raw, folded to lower case unless the table compares with case
  int first;
  int last;
};

// 1 with the range of table's entries for raw (clamped to the table), 0 when it has none there.
int keywordRange(const KeywordTable* table, bool exact, unsigned char raw, KeywordRange* range) {
  if (!table || table->count <= 0 || !table->entries) return 0;
  const unsigned char ch = exact ? raw : lowerAscii(raw);
  const int first = table->firstIndex[ch];
  int last = table->lastIndex[ch];
  if (first < 0 || last < first) return 0;
  if (last >= table->count) last = table->count - 1;
  *range = KeywordRange{ch, first, last};
  return 1;
}

// Whether b is a keyword word character (isWordish), from the rule index's table of classes.
inline bool wordish(unsigned char b) {
  return RuleIndex::leftClass(b) == RuleIndex::LeftKeywordWord;
}

// Length of the run of keyword word characters at column, counted up to MaxKeywordLength + 1.
int wordLengthAt(const char* text, int column, int lineLength) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + column;
  const int room = std::min(lineLength - column, MaxKeywordLength + 1);
  int n = 0;
  while (n < room && wordish(p[n])) ++n;
  return n;
}

// The word at column as the first-word look-up wants it: its length as wordLengthAt counts it
// and the table's hash of its bytes (of use when the length is at most MaxKeywordLength), both
// in one pass.
struct HashedWord {
  int length;
  uint32_t hash;
};
HashedWord hashedWordAt(const char* text, int column, int lineLength) {
  using Words = decltype(RuleIndex::firstWords);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + column;
  const int room = std::min(lineLength - column, MaxKeywordLength + 1);
  uint32_t h = Words::HashStart;
  int n = 0;
  for (; n < room && wordish(p[n]); ++n) h = Words::hashAdd(h, p[n]);
  return HashedWord{n, h};
}

}  // namespace

// The entry scan of one table at column: 1 when it coloured a keyword (column moved), else 0.
static int scanTable(const KeywordTable* table, const char* text, int lineLength, int* column,
                     const KeywordRange& range, bool exact, LineParser* parser, int32_t outer) {
  const int at = *column;
  parser->lineWork.spent += range.last - range.first + 1;
  for (int e = range.first; e <= range.last; ++e) {
    const KeywordEntry& entry = table->entries[e];
    const int length = entry.length;
    if (length <= 0 || length > MaxKeywordLength || length > lineLength - at) continue;
    const char* p = text + at;
    bool same = true;
    for (int i = 0; i < length && same; ++i) {
      const unsigned char a = static_cast<unsigned char>(p[i]);
      const unsigned char k = static_cast<unsigned char>(entry.text[i]);
      same = exact ? a == k : lowerAscii(a) == lowerAscii(k);
    }
    if (!same) continue;
    if (!entry.isSymbol) {
      const bool before = at > 0 && isWordish(static_cast<unsigned char>(text[at - 1]));
      const bool after =
          at + length < lineLength && isWordish(static_cast<unsigned char>(p[length]));
      if (before || after) return 0;  // this table gives up; the next one is tried
    }
    parser->colourKeyword(at, length, mergeColor(entry.color, outer));
    return 1;
  }
  return 0;
}

void LineParser::colourKeyword(int at, int length, int32_t keywordColor) {
  addRegionChecked(at, at + length, keywordColor);
  column = at + length - 1;
}

void LineParser::matchKeywords() {
  if (!scheme || !text || column >= lineLength) return;
  if (ruleIndexing) {
    ensureIndex();
    if (index) {
      indexedKeywords();
      return;
    }
  }
  walkKeywords();
}

void LineParser::indexedKeywords() {
  const unsigned char raw = static_cast<unsigned char>(text[column]);
  if (!index->keywordBytes.has(raw)) return;
  // Inside a word only symbols can match: a word entry would fail its boundary check.
  const bool afterWord = column > 0 && wordish(static_cast<unsigned char>(text[column - 1]));
  if (afterWord && !index->symbolBytes.has(raw)) return;
  int wordLength = -1;  // of the word at column, measured on first need
  if (index->wordBytes.has(raw)) {
    // Only words of tables with case here: after a word character every table gives up.
    if (afterWord) return;
    const HashedWord word = hashedWordAt(text, column, lineLength);
    wordLength = word.length;
    if (wordLength > MaxKeywordLength) return;
    const RuleIndex::FirstWord* found = index->firstWords.find(
        std::string_view(text + column, static_cast<size_t>(wordLength)), word.hash);
    if (!found) return;
    colourKeyword(column, wordLength, mergeColor(found->table->entries[found->entry].color, color));
    return;
  }
  char lowered[MaxKeywordLength + 1];
  for (const auto& lookup : index->keywordLookups) {
    const KeywordTable* table = lookup->table;
    const bool exact = lookup->exact != 0;
    KeywordRange range;
    if (!keywordRange(table, exact, raw, &range)) continue;
    if (lookup->pure.has(range.ch)) {
      // Only words here: after a word character every match gives the table up.
      if (afterWord) continue;
      if (wordLength < 0) wordLength = wordLengthAt(text, column, lineLength);
      if (wordLength > MaxKeywordLength) continue;
      std::string_view word(text + column, static_cast<size_t>(wordLength));
      if (!exact) {
        for (int i = 0; i < wordLength; ++i)
          lowered[i] = static_cast<char>(lowerAscii(static_cast<unsigned char>(text[column + i])));
        word = std::string_view(lowered, static_cast<size_t>(wordLength));
      }
      const int* found = lookup->words.find(word);
      if (!found) continue;
      const int e = *found;
      if (e >= range.first && e <= range.last) {
        colourKeyword(column, wordLength, mergeColor(table->entries[e].color, color));
        return;
      }
      // The word belongs to another byte's range (a damaged index): scan as written.
    }
    if (scanTable(table, text, lineLength, &column, range, exact, this, color)) return;
  }
}

void LineParser::walkKeywords() {
  const unsigned char raw = static_cast<unsigned char>(text[column]);
  int tables = scheme->tableCount;
  if (tables > MaxTableSlots) tables = MaxTableSlots;
  for (int pass = 0; pass < 2; ++pass) {
    for (int t = 0; t < tables; ++t) {
      const KeywordTable* table = pass == 0 ? scheme->noCaseTables[t] : scheme->caseTables[t];
      const bool exact = table && table->matchCase != 0;
      KeywordRange range;
      if (!keywordRange(table, exact, raw, &range)) continue;
      if (scanTable(table, text, lineLength, &column, range, exact, this, color)) return;
    }
  }
}

}  // namespace prismel
