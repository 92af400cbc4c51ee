// Keyword tables: the prefix-aware sort (the longest keyword of a family first) and the
// first-byte index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prismel/colorset/keyword_table.h"
#include "prismel/colorset/names.h"

using namespace prismel;

namespace {
// Index arrays are keyed by unsigned bytes.
constexpr int byte(char c) { return static_cast<unsigned char>(c); }
}  // namespace

namespace {

struct SortCase {
  int matchCase;
  std::vector<std::string> input;
  std::vector<std::string> sorted;
};

void fill(KeywordTable& table, const std::vector<std::string>& words) {
  table.reserve(static_cast<int32_t>(words.size()));
  for (const std::string& w : words) ASSERT_EQ(table.add(w.c_str(), 0, 0), 1) << w;
}

std::vector<std::string> texts(const KeywordTable& table) {
  std::vector<std::string> out;
  for (int i = 0; i < table.count; ++i) out.push_back(table.entries[i].text);
  return out;
}

unsigned char indexByte(const KeywordTable& table, const char* text) {
  unsigned char b = static_cast<unsigned char>(text[0]);
  return table.matchCase ? b : lowerByte(b);
}

// Every entry lies in the index range of its first byte, and bytes without entries have none.
void expectIndexCovers(const KeywordTable& table) {
  std::vector<bool> used(256, false);
  for (int i = 0; i < table.count; ++i) {
    unsigned char b = indexByte(table, table.entries[i].text);
    used[b] = true;
    EXPECT_LE(table.firstIndex[b], i) << table.entries[i].text;
    EXPECT_GE(table.lastIndex[b], i) << table.entries[i].text;
  }
  for (int b = 0; b < 256; ++b) {
    if (!used[b]) {
      EXPECT_EQ(table.firstIndex[b], -1) << b;
    }
  }
}

}  // namespace

TEST(KeywordTable, SortOrder) {
  const SortCase cases[] = {
      {1, {"<", "<="}, {"<=", "<"}},
      {1, {"<=", "<"}, {"<=", "<"}},
      {1, {"abd", "abc"}, {"abc", "abd"}},
      {1, {"if", "ifdef", "else"}, {"else", "ifdef", "if"}},
      {0, {"Begin", "begin"}, {"Begin", "begin"}},
      {0, {"begin", "Begin"}, {"begin", "Begin"}},
      {0, {"IF", "else", "ifdef"}, {"else", "ifdef", "IF"}},
      // With case: plain byte order puts "B" first, but the prefix rule ignores case.
      {1, {"b", "a", "B"}, {"a", "b", "B"}},
      {1, {"B", "b", "Ba"}, {"Ba", "b", "B"}},
      {1, {"z"}, {"z"}},
      {0, {"d", "c", "b", "a"}, {"a", "b", "c", "d"}},
  };
  for (const SortCase& c : cases) {
    KeywordTable table(c.matchCase);
    fill(table, c.input);
    sortAndIndex(&table, c.matchCase);
    EXPECT_EQ(texts(table), c.sorted) << c.input.front() << " matchCase " << c.matchCase;
    expectIndexCovers(table);
  }
}

TEST(KeywordTable, IndexRanges) {
  KeywordTable table(0);
  fill(table, {"if", "in", "Else"});
  sortAndIndex(&table, 0);
  ASSERT_EQ(texts(table), (std::vector<std::string>{"Else", "if", "in"}));
  EXPECT_EQ(table.firstIndex[byte('i')], 1);
  EXPECT_EQ(table.lastIndex[byte('i')], 2);
  EXPECT_EQ(table.firstIndex[byte('e')], 0);  // keyed by the lower-cased byte
  EXPECT_EQ(table.lastIndex[byte('e')], 0);
  EXPECT_EQ(table.firstIndex[byte('E')], -1);
  EXPECT_EQ(table.firstIndex[byte('x')], -1);

  // Where the sort leaves one first byte split ("Ba", "b", "B"), the range still reaches
  // every entry of that byte.
  KeywordTable split(1);
  fill(split, {"B", "b", "Ba"});
  sortAndIndex(&split, 1);
  EXPECT_EQ(split.firstIndex[byte('B')], 0);
  EXPECT_EQ(split.lastIndex[byte('B')], 2);
  EXPECT_EQ(split.firstIndex[byte('b')], 1);
  EXPECT_EQ(split.lastIndex[byte('b')], 1);
}

TEST(KeywordTable, EmptyTableIsNeitherSortedNorIndexed) {
  KeywordTable table(1);
  table.reserve(0);
  sortAndIndex(&table, 1);
  EXPECT_EQ(table.count, 0);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(table.firstIndex[b], -1);
}

TEST(KeywordTable, AddRefusesWhatDoesNotFit) {
  KeywordTable table(1);
  table.reserve(3);
  EXPECT_EQ(table.add("", 0, 0), 0);
  EXPECT_EQ(table.add(std::string(MaxKeywordLength + 1, 'w').c_str(), 0, 0), 0);
  EXPECT_EQ(table.add(std::string(MaxKeywordLength, 'w').c_str(), 1, 7), 1);
  EXPECT_EQ(table.add("a", 0, 0), 1);
  EXPECT_EQ(table.add("b", 0, 0), 1);
  EXPECT_EQ(table.add("c", 0, 0), 0);  // the array is full
  ASSERT_EQ(table.count, 3);
  EXPECT_EQ(table.entries[0].length, MaxKeywordLength);
  EXPECT_EQ(table.entries[0].isSymbol, 1);
  EXPECT_EQ(table.entries[0].color, 7);

  KeywordTable huge(0);
  huge.reserve(MaxKeywordEntries + 10);
  EXPECT_EQ(huge.capacity, MaxKeywordEntries);
}
