// The first-byte set (and, in a search, the first element) lets the matcher skip positions
// without an attempt. That must never change a result: every call below runs once with them
// and once without, and the answers and the whole record must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prismel/regexp/regexp.h"

using namespace prismel;

namespace {

const char* const kPatterns[] = {
    "/\"((\\\\.)|[^\"])*\"/",   "/\\d+(\\.\\d+)?/",   "/[a-z_]\\w*/i",      "/\\/\\*.*?\\*\\//",
    "/(if)|(else)/",          "/a|b|c/",            "/x*y/",              "/(ab)+c/",
    "/\\w?#1x/",              "/\\b(int)\\B/",      "/^#\\s*include/",    "/(a?)b/",
    "/((\\b)x)/",             "/(x)?=xy/",          "/a* ?=b(\\b)/x",       "/\\mab/",
    "/(a)\\1/",               "/\\y1z/",            "/a{2,3}b/",          "/[^a]b/",
    "/\\s+$/",                "/a?#1b/",            "/(a*)?=ab(c)/",      "/x{0,2}y/",
    "/(a|)b/",                "/A\\x80/i",          "/\\u\\l+/",          "/(x)*?y/",
};

const char* const kTexts[] = {
    "", "ab", "\"a\\\"b\" x", "3.14 int intx", "/* c */ if else", "aabab xyz",
    "#  include <a>", "xxy  ", "a\x80 \xA0\x90", "abcab(c)", "  \tz",
};

std::string record(int matched, const MatchRecord& m) {
  std::string out = std::to_string(matched) + " " + std::to_string(m.count);
  for (int g = 0; g < 16; ++g) {
    out += " " + std::to_string(m.starts[g]) + "," + std::to_string(m.ends[g]);
  }
  return out;
}

TEST(FirstSet, NeverChangesAResult) {
  MatchRecord other{};
  for (int g = 0; g < 16; ++g) other.starts[g] = other.ends[g] = -1;
  other.starts[1] = 0;
  other.ends[1] = 1;
  const char* backText = "z";
  for (const char* pattern : kPatterns) {
    Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    re.setBackReference(backText, &other);
    const int withSet = re.useFirstSet;
    const int hint = re.firstHint;
    for (const char* text : kTexts) {
      const size_t length = std::strlen(text);
      for (size_t pos = 0; pos <= length + 1; ++pos) {
        for (int anchoring : {0, 1}) {
          MatchRecord a, b;
          std::memset(&a, 0x33, sizeof a);
          std::memset(&b, 0x33, sizeof b);
          re.useFirstSet = withSet;
          re.firstHint = hint;
          const int fast = re.matchFrom(text + pos, text, text + length, &a, anchoring);
          // A search may also pass over the positions the first element turns down.
          re.useFirstSet = 0;
          if (anchoring == 0) re.firstHint = 0;
          const int full = re.matchFrom(text + pos, text, text + length, &b, anchoring);
          re.firstHint = hint;
          EXPECT_EQ(record(fast, a), record(full, b))
              << pattern << " on \"" << text << "\" at " << pos << " anchoring " << anchoring;
        }
      }
    }
  }
}

TEST(FirstSet, BuiltWhereTheStartIsKnown) {
  for (const char* pattern : {"/\"((\\\\.)|[^\"])*\"/", "/\\d+(\\.\\d+)?/", "/[a-z_]\\w*/i",
                              "/(if)|(else)/", "/x*y/", "/\\w?#1x/", "/\\b(int)\\B/",
                              "/^#\\s*include/", "/a{2,3}b/", "/(a)\\1/"}) {
    EXPECT_EQ(Regexp(pattern).useFirstSet, 1) << pattern;
  }
  // May match empty, may write the record before consuming, or cannot be bounded.
  for (const char* pattern : {"/x*/", "/(a?)b/", "/((\\b)x)/", "/(x)?=xy/", "/a* ?=b(\\b)/x",
                              "/\\mab/", "/\\1a/", "/(a|)b/", "/\\y1z/", "/a|/", "/(a)?=/"}) {
    EXPECT_EQ(Regexp(pattern).useFirstSet, 0) << pattern;
  }
}

TEST(FirstSet, Members) {
  Regexp re("/[a-c]|\\d|Q/i");
  ASSERT_EQ(re.useFirstSet, 1);
  std::string members;
  for (int v = 0; v < 256; ++v) {
    if ((re.firstSet[v / 8] >> (v % 8)) & 1) members += static_cast<char>(v);
  }
  EXPECT_EQ(members, "0123456789Qabcq");
}

}  // namespace
