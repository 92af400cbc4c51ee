// The engine's pattern analyses (pattern_analysis.h) must never turn a match away: their
// first-byte sets, skip-then-need and prefix-then-run bounds are checked against the matcher
// byte by byte, and the plain-text and search-start answers against tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prismel/regexp/pattern_analysis.h"
#include "prismel/regexp/regexp.h"

namespace {

const char* const Patterns[] = {
    "/abc/",        "/ABC/i",        "/(ab)|(cd)/",    "/ab|cd/",          "/a?b/",
    "/a*?b/",       "/(a|)x/",       "/x{0,2}y/",      "/x{2}y/",          "/(x?){2,3}y/",
    "/x{,2}?y/",    "/[a-c]+d/",     "/[^a]/",         "/\\d+/",           "/\\w+/",
    "/\\s*=/",      "/\\u\\l/",      "/(\\()?=/",      "/(a)?#1b/",        "/(a)?~1b/",
    "/\\y1x/",      "/(a)\\1/",      "/\\mab\\M/",     "/$/",              "//",
    "/\\Bx/",       "/\\cx/",        "/./",            "/(ab)*c/",         "/((a)|(b))+c/",
    "/[\\d\\-]/",   "/\\S/",         "/\\W/",          "/\\D/",            "/^\\s*#/",
    "/\\b(\\d+)/",  "/(a+)+b/",      "/a+?b/",         "/(x)?!y/",         "/a**b/",
    "/\\x80/i",     "/a|b|c/",       "/(a|b)*?c/",     "/x{3,}?y/",        "/x{1,}y/",
    "/\\u\\l/i",     "/[a]b/i",       "/\\w\\d/i",      "/\\xa0/i",          "/\\xf1/i",
    "/x{0,}?y/",    "/x{2,}?y/",
};

const char* const Suffixes[] = {"", "a", "b", "c", "x", "y", "ab", "bc", "cd", "(", "d", "=",
                                " =", "1", "xy", "xxy", "aab", "bb", "ab#"};

std::string describe(const prismel::ByteSet& s) {
  std::string out;
  for (unsigned b = 0; b < 256; ++b)
    if (s.has(b)) out += static_cast<char>(b);
  return out;
}

// A byte outside the set never starts an anchored match, at column 0 or after another byte.
TEST(FirstBytes, NoMatchStartsOutsideTheSet) {
  int matchesSeen = 0;
  for (const char* pattern : Patterns) {
    prismel::Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    re.setAnchored(1);
    prismel::ByteSet set;
    prismel::anchoredStartBytes(re, &set);
    prismel::MatchRecord record;
    for (unsigned b = 0; b < 256; ++b) {
      for (const char* suffix : Suffixes) {
        for (const char* prefix : {"", "a", " "}) {
          std::string text = std::string(prefix) + static_cast<char>(b) + suffix;
          const char* start = text.data();
          const char* at = start + std::strlen(prefix);
          if (re.matchFrom(at, start, start + text.size(), &record, -1)) {
            ++matchesSeen;
            ASSERT_TRUE(set.has(b)) << pattern << " matches at byte " << b << " of '" << text << "'";
          }
        }
      }
    }
  }
  EXPECT_GT(matchesSeen, 1000);
}

TEST(FirstBytes, SetsAreTightForPlainStarts) {
  struct Case {
    const char* pattern;
    const char* bytes;  // null: every byte
  } cases[] = {
      {"/abc/", "a"},          {"/ABC/i", "Aa"},          {"/\\bfoo/", "f"},
      {"/a?b/", "ab"},         {"/(ab)|(cd)/", "ac"},     {"/\\d+x/", "0123456789"},
      {"/[a-c]+d/", "abc"},    {"/^\\s*#/", "\t #"},      {"/(a|)x/", "ax"},
      {"/x*/", nullptr},       {"/(\\()?=/", nullptr},    {"/\\y1x/", nullptr},
      // A lazy "{n,}?" with n above 0 takes its operand before anything else; with n = 0 it
      // may match empty. A repetition of an operand that may match empty begins with it too.
      {"/x{2,}?y/", "x"},      {"/x{0,}?y/", "xy"},       {"/(x?){2,3}y/", "xy"},
  };
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    re.setAnchored(1);
    prismel::ByteSet set;
    prismel::anchoredStartBytes(re, &set);
    if (c.bytes) {
      EXPECT_EQ(describe(set), c.bytes) << c.pattern;
    } else {
      EXPECT_EQ(describe(set).size(), 256u) << c.pattern;
    }
  }
  prismel::Regexp broken("/(a/");
  prismel::ByteSet set;
  prismel::anchoredStartBytes(broken, &set);
  EXPECT_TRUE(set.empty());
}

// Calls check(text, column) for every column of every text of 1 to maxLength bytes of the
// alphabet where the anchored pattern matches; returns how many there were. check returns false
// to stop.
template <typename Check>
int forEveryMatch(prismel::Regexp& re, const char* alphabet, int maxLength, Check check) {
  const int letters = static_cast<int>(std::strlen(alphabet));
  prismel::MatchRecord record;
  int matches = 0;
  for (int length = 1; length <= maxLength; ++length) {
    int total = 1;
    for (int i = 0; i < length; ++i) total *= letters;
    for (int code = 0; code < total; ++code) {
      std::string text;
      for (int i = 0, k = code; i < length; ++i, k /= letters) text += alphabet[k % letters];
      for (int column = 0; column < length; ++column) {
        if (!re.matchFrom(text.data() + column, text.data(), text.data() + length, &record, -1))
          continue;
        ++matches;
        if (!check(text, column)) return matches;
      }
    }
  }
  return matches;
}

// The skip-then-need test never rules out a column where the pattern matches: every text of up to
// four bytes from a small alphabet, at every column.
TEST(FirstBytes, SkipThenNeedKeepsEveryMatch) {
  const char* patterns[] = {"/^\\s*#/", "/\\s*=/", "/x*y/",    "/[ab]+c/", "/ *?z/",
                            "/\\d*\\./", "/a*b|c/", "/\\s+\\w/", "/\\b\\s*(#)/", "/A*b/i",
                            "/\\b([ab.]+)\\s*=/", "/(x+)y/", "/((\\s*))#/", "/(x*)(y)?b/",
                            "/\\b((a+))/",
                            // Repetitions of groups, and items of the same bytes after them.
                            "/((a|ab)*c)/", "/((x*)*y)/", "/(a?(a?)?)*b/", "/x*x*x+y/",
                            "/([xy]|yx)*?a/", "/((\\s?\\w)*=)/",
                            // A run that must reach the end of the text.
                            "/((\\w+\\s?)*$)/", "/(a|b)*$/"};
  int filtered = 0, matches = 0;
  for (const char* pattern : patterns) {
    prismel::Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    re.setAnchored(1);
    prismel::ByteSet skip, need;
    int atEnd = 0;
    if (!prismel::skipThenNeed(re, &skip, &need, &atEnd)) continue;
    ++filtered;
    bool kept = true;
    matches += forEveryMatch(re, " \t#=xyabc1.zA", 4, [&](const std::string& text, int column) {
      const int length = static_cast<int>(text.size());
      int q = column;
      while (q < length && skip.has(static_cast<unsigned char>(text[q]))) ++q;
      kept = q < length ? need.has(static_cast<unsigned char>(text[q])) : atEnd != 0;
      EXPECT_TRUE(kept) << pattern << " matches '" << text << "' at " << column;
      return kept;
    });
    ASSERT_TRUE(kept);
  }
  EXPECT_GE(filtered, 19);
  EXPECT_GT(matches, 1000);
}

// The prefix-then-run test never rules out a column where the pattern matches: every text of up
// to five bytes from a small alphabet, at every column.
TEST(FirstBytes, PrefixThenRunKeepsEveryMatch) {
  struct Case {
    const char* pattern;
    int applies;
    int offset;
  } cases[] = {
      {"/\\b(ab)\\M\\s[^=]*:/", 1, 3}, {"/a\\s[^=]*:/", 1, 2}, {"/(ab)x*y/", 1, 2},
      {"/ab*b/", 1, 1},                  {"/a[xy]+?y/", 1, 1},   {"/(a(b))c*[cd]/", 1, 2},
      {"/\\ba.*=/", 1, 1},             {"/(x)?#1a[^a]*a/", 1, 1}, {"/[ab]*:/", 1, 0},
      {"/a(b)?c*d/", 0, 0},              {"/ab/", 0, 0},          {"/ax*/", 0, 0},
      {"/a\\1x*y/", 0, 0},
  };
  int matches = 0;
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern;
    re.setAnchored(1);
    int offset = -1;
    prismel::ByteSet run, need;
    const int applies = prismel::prefixThenRun(re, &offset, &run, &need);
    ASSERT_EQ(applies, c.applies) << c.pattern;
    if (!applies) continue;
    EXPECT_EQ(offset, c.offset) << c.pattern;
    bool kept = true;
    matches += forEveryMatch(re, " ab=:xycd", 5, [&](const std::string& text, int column) {
      const int length = static_cast<int>(text.size());
      const int p = column + offset;
      int e = p;
      while (e < length && run.has(static_cast<unsigned char>(text[e]))) ++e;
      int q = p;
      while (q < length && !need.has(static_cast<unsigned char>(text[q]))) ++q;
      kept = p <= length && q <= e && q < length;
      EXPECT_TRUE(kept) << c.pattern << " matches '" << text << "' at " << column;
      return kept;
    });
    ASSERT_TRUE(kept);
  }
  EXPECT_GT(matches, 5000);
}

// End patterns searched as plain text: only those whose search the text alone decides.
TEST(FirstBytes, PlainTextEndsAreRecognised) {
  struct Case {
    const char* pattern;
    const char* text;  // null: not plain text
    int groupOne, orLineEnd;
  } cases[] = {
      {"/\\*\\//", "*/", 0, 0}, {"/(\\)\\))/", "))", 1, 0}, {"/\"|$/", "\"", 0, 1},
      {"/\"\"\"/", "\"\"\"", 0, 0}, {"/ab/i", nullptr, 0, 0}, {"/(a)(b)/", nullptr, 0, 0},
      {"/a|b/", nullptr, 0, 0},   {"/ab|$/", nullptr, 0, 0}, {"/\"|$x/", nullptr, 0, 0},
      {"/(\"|$)/", nullptr, 0, 0}, {"/a./", nullptr, 0, 0},  {"/$/", nullptr, 0, 0},
      {"//", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern;
    std::string text;
    int groupOne = -1, orLineEnd = -1;
    const int plain = prismel::literalText(re, &text, &groupOne, &orLineEnd);
    if (!c.text) {
      EXPECT_EQ(plain, 0) << c.pattern;
      continue;
    }
    ASSERT_EQ(plain, 1) << c.pattern;
    EXPECT_EQ(text, c.text) << c.pattern;
    EXPECT_EQ(groupOne, c.groupOne) << c.pattern;
    EXPECT_EQ(orLineEnd, c.orLineEnd) << c.pattern;
  }
}

TEST(FirstBytes, SearchMaySkipOnlyWhenTheFirstItemConsumes) {
  struct Case {
    const char* pattern;
    const char* bytes;  // null: no skipping
    int atEnd;
  } cases[] = {
      {"/\\*\\//", "*", 0}, {"/(ab)/", "a", 0},   {"/x+y/", "x", 0},    {"/\"|$/", "\"", 1},
      {"/$/", "", 1},         {"/a|b|c/", "abc", 0}, {"/a|b*/", nullptr, 0}, {"/\\bx/", nullptr, 0},
      {"/x*y/", nullptr, 0},  {"/\\mx/", nullptr, 0}, {"/(a)|b/", nullptr, 0},
      {"/\\\\?~1$/", "", 1}, {"/x?!y/", "y", 0},       {"/(\\\\)?~1$/", nullptr, 0},
      {"/(\\mx)?=y/", nullptr, 0},
  };
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    prismel::ByteSet set;
    int atEnd = -1;
    const int usable = prismel::searchStartBytes(re, &set, &atEnd);
    if (c.bytes) {
      ASSERT_EQ(usable, 1) << c.pattern;
      EXPECT_EQ(describe(set), c.bytes) << c.pattern;
      EXPECT_EQ(atEnd, c.atEnd) << c.pattern;
    } else {
      EXPECT_EQ(usable, 0) << c.pattern;
    }
  }
}

}  // namespace
