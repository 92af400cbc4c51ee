// Keyword tables: filling, the prefix-aware bubble sort and the first-byte index.
#include "prismel/colorset/keyword_table.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "prismel/colorset/names.h"

namespace prismel {

KeywordTable::KeywordTable(int32_t matchCase) : matchCase(matchCase) {
  for (int b = 0; b < 256; ++b) {
    firstIndex[b] = -1;
    lastIndex[b] = 0;
  }
}

KeywordTable::~KeywordTable() { delete[] entries; }

int KeywordTable::reserve(int32_t n) {
  if (n > MaxKeywordEntries) n = MaxKeywordEntries;
  if (n < 0) n = 0;
  delete[] entries;
  entries = n > 0 ? new KeywordEntry[n] : nullptr;
  capacity = n;
  count = 0;
  return 1;
}

int KeywordTable::add(const char* text, int32_t isSymbol, ColorValue color) {
  if (text == nullptr || count >= capacity) return 0;
  size_t n = std::strlen(text);
  if (n == 0 || n > static_cast<size_t>(MaxKeywordLength)) return 0;
  KeywordEntry& e = entries[count++];
  std::memset(e.text, 0, sizeof e.text);
  std::memcpy(e.text, text, n);
  e.isSymbol = isSymbol;
  e.length = static_cast<int32_t>(n);
  e.color = color;
  return 1;
}

namespace {

unsigned char keyByte(const char* text, int i, int32_t matchCase) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  return matchCase ? c : lowerByte(c);
}

// Plain order of two texts: byte by byte, a text that ends first is smaller.
int compareTexts(const char* a, const char* b, int32_t matchCase) {
  for (int i = 0;; ++i) {
    int x = keyByte(a, i, matchCase);
    int y = keyByte(b, i, matchCase);
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// 1 when the first prefix.length bytes of text equal prefix without regard to case. The text's
// NUL differs from every byte of the prefix, so a shorter text never matches.
int startsWithNoCase(const KeywordEntry& text, const KeywordEntry& prefix) {
  for (int i = 0; i < prefix.length; ++i) {
    if (lowerByte(static_cast<unsigned char>(text.text[i])) !=
        lowerByte(static_cast<unsigned char>(prefix.text[i])))
      return 0;
  }
  return 1;
}

// The sort's relation: plain order, except that a word goes before every word that is a
// prefix of it, so the longest keyword of a family is met first.
int compareEntries(const KeywordEntry& a, const KeywordEntry& b, int32_t matchCase) {
  int d = compareTexts(a.text, b.text, matchCase);
  if (d > 0 && startsWithNoCase(a, b)) d = 0;
  if (d < 0 && startsWithNoCase(b, a)) d = 1;
  return d;
}

uint64_t foldHash(uint64_t h, unsigned char c) { return (h ^ lowerByte(c)) * 1099511628211ull; }
constexpr uint64_t FoldHashStart = 14695981039346656037ull;

// Without case the relation is the plain order on lower-cased texts with a text placed after
// every text it begins (a strict weak order). With case the plain order reads the bytes as they
// are while the prefix rule ignores case; the two agree, and the relation is that order on the
// raw bytes, exactly when every entry that begins another without regard to case begins it as
// written. Checked by hashing each entry's lower-cased text and looking every prefix of every
// entry up: at most 63 look-ups an entry.
bool sortRelationIsOrdered(const KeywordTable& table, int32_t matchCase) {
  const int n = table.count;
  if (!matchCase) return true;
  bool anyUpper = false;
  for (int i = 0; i < n && !anyUpper; ++i)
    for (int k = 0; k < table.entries[i].length && !anyUpper; ++k)
      anyUpper = table.entries[i].text[k] >= 'A' && table.entries[i].text[k] <= 'Z';
  if (!anyUpper) return true;  // lower-casing changes nothing
  std::unordered_multimap<uint64_t, int> byFolded;
  byFolded.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    uint64_t h = FoldHashStart;
    const KeywordEntry& e = table.entries[i];
    for (int k = 0; k < e.length; ++k) h = foldHash(h, static_cast<unsigned char>(e.text[k]));
    byFolded.emplace(h, i);
  }
  for (int i = 0; i < n; ++i) {
    const KeywordEntry& a = table.entries[i];
    uint64_t h = FoldHashStart;
    for (int k = 1; k <= a.length; ++k) {
      h = foldHash(h, static_cast<unsigned char>(a.text[k - 1]));
      auto range = byFolded.equal_range(h);
      for (auto it = range.first; it != range.second; ++it) {
        const KeywordEntry& b = table.entries[it->second];
        if (b.length != k || !startsWithNoCase(a, b)) continue;
        if (std::memcmp(a.text, b.text, static_cast<size_t>(k)) != 0) return false;
      }
    }
  }
  return true;
}

// The bubble-sort passes: stop after a pass without a swap, or after n-1 passes.
void bubblePasses(KeywordTable* table, int32_t matchCase) {
  const int n = table->count;
  for (int pass = 0; pass < n - 1; ++pass) {
    int swapped = 0;
    for (int j = 0; j + 1 < n; ++j) {
      ++table->sortComparisons;
      if (compareEntries(table->entries[j], table->entries[j + 1], matchCase) > 0) {
        KeywordEntry t = table->entries[j];
        table->entries[j] = table->entries[j + 1];
        table->entries[j + 1] = t;
        swapped = 1;
      }
    }
    if (!swapped) break;
  }
}

}  // namespace

void sortAndIndex(KeywordTable* table, int32_t matchCase) {
  int n = table->count;
  table->sortComparisons = 0;
  if (n <= 0) return;
  if (n > 1 && sortRelationIsOrdered(*table, matchCase)) {
    // The bubble sort moves b before a exactly when compareEntries(a, b) > 0, and keeps the
    // order of entries neither of which goes first: a stable sort with that relation.
    std::stable_sort(table->entries, table->entries + n,
                     [table, matchCase](const KeywordEntry& x, const KeywordEntry& y) {
                       ++table->sortComparisons;
                       return compareEntries(y, x, matchCase) > 0;
                     });
  } else if (n > 1 && n <= MaxBubbleSortEntries) {
    bubblePasses(table, matchCase);
  } else if (n > 1) {
    // Too large for the passes: the order of the plain comparison with a text placed after every
    // text it begins, on the bytes as written. It differs from the passes only for words that are
    // prefixes of each other when case is ignored, and still puts the longest of a family first.
    std::stable_sort(table->entries, table->entries + n,
                     [table](const KeywordEntry& x, const KeywordEntry& y) {
                       ++table->sortComparisons;
                       const int common = x.length < y.length ? x.length : y.length;
                       const int d = std::memcmp(x.text, y.text, static_cast<size_t>(common));
                       if (d != 0) return d < 0;
                       return x.length > y.length;
                     });
  }
  for (int b = 0; b < 256; ++b) {
    table->firstIndex[b] = -1;
    table->lastIndex[b] = 0;
  }
  // The prefix rule compares without case even in a table with case, so there "B", "b", "Ba"
  // sorts to "Ba", "b", "B": the entries of one first byte need not be adjacent. The range
  // therefore runs to the last entry of that byte; an entry of another first byte inside it can
  // never match a text that starts with this byte.
  for (int i = 0; i < n; ++i) {
    unsigned char b = keyByte(table->entries[i].text, 0, matchCase);
    if (table->firstIndex[b] == -1) table->firstIndex[b] = static_cast<int16_t>(i);
    table->lastIndex[b] = static_cast<int16_t>(i);
  }
}

}  // namespace prismel
