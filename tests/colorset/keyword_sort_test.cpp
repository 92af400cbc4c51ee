// The keyword sort gives exactly the order of the keyword table's bubble sort (passes over adjacent
// pairs, a swap when the prefix-aware comparison is positive, at most n-1 passes, stopping after a
// pass without a swap), checked on random tables against that sort written out here, and does so
// in n log n comparisons where the relation allows it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "prismel/colorset/keyword_table.h"

using namespace prismel;

namespace {

struct Word {
  std::string text;
  int symbol;
  int color;
  bool operator==(const Word&) const = default;
};

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The comparison of two entries the bubble sort uses, written out again.
int referenceCompare(const std::string& a, const std::string& b, bool matchCase) {
  int d = 0;
  for (size_t i = 0;; ++i) {
    const int x = i < a.size() ? (matchCase ? static_cast<unsigned char>(a[i]) : lower(a[i])) : 0;
    const int y = i < b.size() ? (matchCase ? static_cast<unsigned char>(b[i]) : lower(b[i])) : 0;
    if (x != y || x == 0) {
      d = x - y;
      break;
    }
  }
  auto startsNoCase = [](const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
  };
  if (d > 0 && startsNoCase(a, b)) d = 0;
  if (d < 0 && startsNoCase(b, a)) d = 1;
  return d;
}

std::vector<Word> referenceSort(std::vector<Word> w, bool matchCase) {
  const size_t n = w.size();
  for (size_t pass = 0; pass + 1 < n; ++pass) {
    bool swapped = false;
    for (size_t j = 0; j + 1 < n; ++j) {
      if (referenceCompare(w[j].text, w[j + 1].text, matchCase) > 0) {
        std::swap(w[j], w[j + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  return w;
}

void fill(KeywordTable& table, const std::vector<Word>& words) {
  table.reserve(static_cast<int32_t>(words.size()));
  for (const Word& w : words) ASSERT_EQ(table.add(w.text.c_str(), w.symbol, w.color), 1) << w.text;
}

std::vector<Word> entriesOf(const KeywordTable& table) {
  std::vector<Word> out;
  for (int i = 0; i < table.count; ++i)
    out.push_back({std::string(table.entries[i].text, static_cast<size_t>(table.entries[i].length)),
                   table.entries[i].isSymbol, table.entries[i].color});
  return out;
}

// Short words over a small alphabet, so that prefixes, equal words and (with `mixedCase`) words
// equal without case are frequent.
std::vector<Word> randomWords(std::mt19937& rng, int n, const std::string& alphabet) {
  std::uniform_int_distribution<int> length(1, 4);
  std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1);
  std::vector<Word> words;
  for (int i = 0; i < n; ++i) {
    std::string t;
    for (int k = length(rng); k > 0; --k) t += alphabet[letter(rng)];
    words.push_back({t, static_cast<int>(rng() % 2), i});
  }
  return words;
}

TEST(KeywordSort, RandomTablesGetTheSpecifiedOrder) {
  std::mt19937 rng(20261220);
  struct Kind {
    const char* name;
    int matchCase;
    std::string alphabet;
  };
  const Kind kinds[] = {
      {"without case", 0, "abAB<="}, {"with case, lower only", 1, "abc<="},
      {"with case, mixed", 1, "aAbB"},  {"with case, bytes above 127", 1, "a\xe0\xc0Z"},
  };
  for (const Kind& kind : kinds) {
    for (int round = 0; round < 300; ++round) {
      const int n = 1 + static_cast<int>(rng() % 60);
      const std::vector<Word> words = randomWords(rng, n, kind.alphabet);
      KeywordTable table(kind.matchCase);
      fill(table, words);
      sortAndIndex(&table, kind.matchCase);
      ASSERT_EQ(entriesOf(table), referenceSort(words, kind.matchCase != 0))
          << kind.name << ", round " << round;
    }
  }
}

// 32,767 keywords in reverse order, and again already sorted: the bubble sort needed about n^2/2
// and n comparisons; the table now takes a small multiple of n log n either way.
TEST(KeywordSort, LargeTablesSortInNLogNComparisons) {
  std::vector<Word> words;
  for (int i = 0; i < MaxKeywordEntries; ++i) {
    char t[16];
    std::snprintf(t, sizeof t, "kw%05d", MaxKeywordEntries - i);
    words.push_back({t, 0, i});
  }
  for (int matchCase : {0, 1}) {
    KeywordTable reversed(matchCase);
    fill(reversed, words);
    sortAndIndex(&reversed, matchCase);
    EXPECT_STREQ(reversed.entries[0].text, "kw00001");
    EXPECT_LT(reversed.sortComparisons, 20LL * MaxKeywordEntries * 15);
    KeywordTable sorted(matchCase);
    std::vector<Word> ascending(words.rbegin(), words.rend());
    fill(sorted, ascending);
    sortAndIndex(&sorted, matchCase);
    EXPECT_EQ(entriesOf(sorted), entriesOf(reversed));
    EXPECT_LT(sorted.sortComparisons, 20LL * MaxKeywordEntries * 15);
  }
}

// A table with case whose words begin each other only without case ("Kw" and "kw...") cannot take
// the stable sort with the passes' relation; past MaxBubbleSortEntries it still takes n log n
// comparisons, longest of a family first and the plain byte order otherwise.
TEST(KeywordSort, LargeMixedCaseTablesAreBoundedToo) {
  std::vector<Word> words;
  for (int i = 0; i < MaxKeywordEntries; ++i) {
    char t[16];
    std::snprintf(t, sizeof t, "%cw%05d", i % 2 ? 'K' : 'k', (MaxKeywordEntries - i) / 2);
    words.push_back({t, 0, i});
  }
  words.push_back({"kw", 0, -1});
  words.resize(MaxKeywordEntries);
  KeywordTable table(1);
  fill(table, words);
  sortAndIndex(&table, 1);
  EXPECT_LT(table.sortComparisons, 20LL * MaxKeywordEntries * 15);
  for (int i = 0; i + 1 < table.count; ++i) {
    const std::string a = table.entries[i].text, b = table.entries[i + 1].text;
    EXPECT_TRUE(a < b || b.size() < a.size()) << a << " before " << b;
  }
  // Up to MaxBubbleSortEntries the passes run as written, conflicts and all.
  std::vector<Word> small(words.begin(), words.begin() + MaxBubbleSortEntries);
  KeywordTable passes(1);
  fill(passes, small);
  sortAndIndex(&passes, 1);
  EXPECT_EQ(entriesOf(passes), referenceSort(small, true));
}

}  // namespace
