// Keyword tables: the sorted words and symbols of one scheme, with a first-byte index that
// lets the engine compare only the entries that can match at a column.
#pragma once

#include <cstdint>

#include "prismel/colorset/color_value.h"

namespace prismel {

// Longest keyword text that fits an entry (a NUL follows it); a longer word is skipped whole.
constexpr int MaxKeywordLength = 63;
// Entries per table: the indexes are signed 16-bit. Words beyond it are skipped; the first
// 32767 usable ones of the table are kept.
constexpr int MaxKeywordEntries = 32767;

class KeywordEntry {
 public:
  char text[MaxKeywordLength + 1];
  int32_t isSymbol;  // 1 for "symb": the engine checks word boundaries only around words
  int32_t length;
  ColorValue color;
};

class KeywordTable {
 public:
  KeywordEntry* entries = nullptr;  // owned
  int32_t count = 0;
  int32_t matchCase = 0;
  // Per first byte (lower-cased when matchCase is 0): first and last entry index, -1 if none.
  int16_t firstIndex[256];
  int16_t lastIndex[256];

  // Not part of the engine's view: the number of entries the array was sized for, and the
  // comparisons the last sortAndIndex made.
  int32_t capacity = 0;
  int64_t sortComparisons = 0;

  explicit KeywordTable(int32_t matchCase);
  ~KeywordTable();
  KeywordTable(const KeywordTable&) = delete;
  KeywordTable& operator=(const KeywordTable&) = delete;

  // Sizes the entry array for n entries (at most MaxKeywordEntries); returns 1.
  int reserve(int32_t n);
  // Appends one entry; 0 (nothing written) when the text is empty, longer than
  // MaxKeywordLength or the array is full.
  int add(const char* text, int32_t isSymbol, ColorValue color);
};

// Sorts the table into the order of the prefix-aware bubble sort (a word stands before every word
// that is a prefix of it) and builds firstIndex/lastIndex: for each first byte, the first and the
// last entry that begin with it, so the range holds every such entry. A table without entries is
// left alone. Where the sort's relation is a strict weak order (always without case; with case,
// unless two words are prefixes of each other only when case is ignored, like "If" and "iff") a
// stable sort with the same relation gives the bubble sort's order in n log n comparisons;
// otherwise the bubble sort's passes run as they are, up to MaxBubbleSortEntries entries. A larger
// table of that kind is sorted by the plain order on the bytes as written with a text after every
// text it begins, which differs from the passes only among words that begin each other when case
// is ignored.
constexpr int MaxBubbleSortEntries = 2048;
void sortAndIndex(KeywordTable* table, int32_t matchCase);

}  // namespace prismel
