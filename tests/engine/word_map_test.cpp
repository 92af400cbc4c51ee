// The flat word table of the keyword index: every word held is found with its first value
// through the table's growth, and words it does not hold (prefixes, extensions, one byte off,
// the empty word) are not.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "prismel/engine/word_map.h"

using prismel::WordMap;

TEST(WordMap, FindsWhatItHoldsAndNothingElse) {
  std::deque<std::string> keys;  // the map keeps views: the texts must not move
  WordMap<int> map;
  for (int i = 0; i < 3000; ++i) {
    keys.push_back("w" + std::to_string(i * 7));
    ASSERT_TRUE(map.emplace(keys.back(), i));
  }
  EXPECT_EQ(map.size(), 3000u);
  // A word added again keeps its first value.
  EXPECT_FALSE(map.emplace(keys[5], -1));
  for (int i = 0; i < 3000; ++i) {
    const std::string word = "w" + std::to_string(i * 7);
    const int* found = map.find(word);
    ASSERT_NE(found, nullptr) << word;
    EXPECT_EQ(*found, i);
    EXPECT_EQ(map.find(word + "x"), nullptr);
    EXPECT_EQ(map.find(word.substr(0, word.size() - 1) + "!"), nullptr);
  }
  EXPECT_EQ(map.find("w1"), nullptr);  // 1 is no multiple of 7
  EXPECT_EQ(map.find(""), nullptr);
  EXPECT_EQ(WordMap<int>().find("w0"), nullptr);
}
