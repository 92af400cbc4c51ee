// The matcher: sequences, alternatives that do not return, repetitions that give back one
// byte at a time, look-around, marks, back-references, anchoring and the record it fills.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "prismel/regexp/regexp.h"

using namespace prismel;

namespace {

// "no", or the whole match as "S-E" followed by " g:S-E" for every group slot that is set.
std::string describe(int matched, const MatchRecord& m) {
  if (!matched) return "no";
  std::string out = std::to_string(m.starts[0]) + "-" + std::to_string(m.ends[0]);
  for (int g = 1; g < 16; ++g) {
    if (m.starts[g] == -1 && m.ends[g] == -1) continue;
    out += " " + std::to_string(g) + ":" + std::to_string(m.starts[g]) + "-" +
           std::to_string(m.ends[g]);
  }
  return out;
}

std::string run(const char* pattern, const std::string& text, int pos, int anchoring,
                MatchRecord* record = nullptr) {
  Regexp re(pattern);
  EXPECT_TRUE(re.isValid()) << pattern;
  MatchRecord local;
  MatchRecord& m = record ? *record : local;
  const int matched =
      re.matchFrom(text.data() + pos, text.data(), text.data() + text.size(), &m, anchoring);
  return describe(matched, m);
}

struct MatchCase {
  const char* pattern;
  const char* text;
  int pos;
  int anchoring;  // 0 searches forward, 1 tries pos only
  const char* expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.pattern << " on \"" << c.text << "\" at " << c.pos << (c.anchoring ? " anchored" : "");
}

class Matching : public testing::TestWithParam<MatchCase> {};

TEST_P(Matching, Reports) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(run(c.pattern, c.text, c.pos, c.anchoring), c.expected);
}

constexpr int S = 0;  // search
constexpr int A = 1;  // anchored

INSTANTIATE_TEST_SUITE_P(
    Repetition, Matching,
    testing::Values(
        MatchCase{"/a+a/", "a", 0, S, "0-1"},      // the plus gives its byte back
        MatchCase{"/a?a/", "a", 0, S, "no"},       // the optional keeps its byte
        MatchCase{"/(ab)*b/", "abab", 0, S, "0-4 1:2-4"},
        MatchCase{"/a*/", "aaa", 0, S, "0-3"},
        MatchCase{"/a*b/", "xaab", 0, S, "1-4"},
        MatchCase{"/x*?y/", "xxy", 0, S, "0-3"},
        MatchCase{"/x{2,}?/", "xxxx", 0, S, "0-2"},
        MatchCase{"/x{0,}?/", "xx", 0, S, "0-1"},  // the first repetition comes before the check
        MatchCase{"/a+?b/", "aaab", 0, A, "0-4"},
        MatchCase{"/a+?/", "aaa", 0, A, "0-1"},
        MatchCase{"/a??b/", "ab", 0, A, "0-2"},
        MatchCase{"/a?" "?/", "a", 0, A, "0-0"},
        MatchCase{"/a??b/", "b", 0, A, "0-1"},
        MatchCase{"/x{2,3}/", "xxxx", 0, S, "0-3"},
        MatchCase{"/x{,2}y/", "xxxy", 0, S, "1-4"},
        MatchCase{"/x{2,}/", "xxxxx", 0, S, "0-5"},
        MatchCase{"/x{}/", "x", 0, A, "0-0"},
        MatchCase{"/x{2,}x/", "xxx", 0, A, "0-3"},
        MatchCase{"/x{2,}x/", "xx", 0, A, "no"},  // the count runs out before the check holds
        MatchCase{"/(ab){1,2}b/", "abab", 0, A, "0-4 1:2-4"},
        MatchCase{"/x{1,2}?y/", "xxy", 0, A, "0-3"},
        MatchCase{"/x{1,2}?y/", "xxxy", 0, S, "1-4"},
        MatchCase{"/x{3,1}/", "xxxx", 0, A, "0-3"},
        // A repetition gives back inside its last repetition, one byte at a time.
        MatchCase{"/(abc)+c/", "abcabc", 0, A, "0-6 1:3-6"},
        // Operands that match without moving stop repeating.
        MatchCase{"/(a*)*b/", "aab", 0, A, "0-3 1:2-2"},
        MatchCase{"/()*x/", "x", 0, A, "0-1 1:0-0"},
        MatchCase{"/(\\b)*a/", "a", 0, A, "0-1 1:0-0"},
        MatchCase{"/a**/", "aa", 0, A, "0-2"},
        MatchCase{"/(a?){2,}b/", "b", 0, A, "0-1 1:0-0"},
        MatchCase{"/(a?){2,}a/", "a", 0, A, "0-1 1:1-1"},  // then the count has no limit
        MatchCase{"/(a?){3}b/", "ab", 0, A, "0-2 1:1-1"},
        MatchCase{"/(x*)+?y/", "xy", 0, A, "0-2 1:0-1"},
        MatchCase{"/(x*){2,}?y/", "y", 0, A, "0-1 1:0-0"}));

INSTANTIATE_TEST_SUITE_P(
    Alternative, Matching,
    testing::Values(
        MatchCase{"/a|b/", "b", 0, S, "0-1"},
        MatchCase{"/ab|cd/", "ab", 0, S, "no"},
        MatchCase{"/ab|cd/", "abd", 0, S, "0-3"},
        MatchCase{"/ab|cd/", "acd", 0, S, "0-3"},
        MatchCase{"/(ab)|(cd)/", "cd", 0, S, "0-2 2:0-2"},
        MatchCase{"/(ab)|(cd)/", "xab", 0, S, "1-3 1:1-3"},
        MatchCase{"/xa|b|cy/", "xby", 0, A, "0-3"},
        MatchCase{"/xa|b|cy/", "xay", 0, A, "0-3"},
        MatchCase{"/xa|b|cy/", "xcy", 0, A, "0-3"},
        MatchCase{"/xa|b|cy/", "xdy", 0, A, "no"},
        // The first alternative that matches wins for good.
        MatchCase{"/((a)|(ab))c/", "abc", 0, S, "no"},
        MatchCase{"/((ab)|(a))c/", "abc", 0, S, "0-3 1:0-2 2:0-2"},
        // An alternative run that ends its list may match nothing.
        MatchCase{"/x(a|)/", "xb", 0, A, "0-1 1:1-1"},
        // The continuation check skips the later alternatives after an item that matched.
        MatchCase{"/(a*|b)c/", "aac", 0, A, "0-3 1:0-2"},
        MatchCase{"/(a*|b)b/", "ab", 0, A, "0-2 1:0-1"}));

INSTANTIATE_TEST_SUITE_P(
    Elements, Matching,
    testing::Values(
        MatchCase{"/abc/i", "xABC", 0, S, "1-4"},
        MatchCase{"/[a]/i", "A", 0, S, "no"},      // classes ignore "i"
        MatchCase{"/\\u/i", "a", 0, S, "no"},      // so do categories
        MatchCase{"/\\x80\\x90\\xF0/i", "\xA0\xE0\xF1", 0, A, "0-3"},
        MatchCase{"/\\w+/", "\x80\xA0\xE0\xF1\xF2", 0, A, "0-4"},
        MatchCase{"/\\u\\l\\u\\l/", "\x8F\xEF\xF0\xF1", 0, A, "0-4"},
        MatchCase{"/\\d+\\D/", "12a", 0, A, "0-3"},
        MatchCase{"/\\s\\S/", "\tx", 0, A, "0-2"},
        MatchCase{"/\\s/", "\n", 0, A, "no"},
        MatchCase{"/./", "", 0, S, "no"},
        MatchCase{"/$/", "", 0, S, "0-0"},
        MatchCase{"//", "", 0, S, "0-0"},
        MatchCase{"//", "abc", 1, S, "1-1"},
        MatchCase{"/a$/", "aab", 0, S, "no"},
        MatchCase{"/^a/", "ba", 1, A, "no"},       // "^" is the text start, not the call's position
        MatchCase{"/^a/", "ba", 1, S, "no"},
        MatchCase{"/^b/", "ba", 0, S, "0-1"},
        MatchCase{"/\\bfoo/", "xfoo", 1, A, "no"},
        MatchCase{"/\\bfoo/", "x foo", 0, S, "2-5"},
        MatchCase{"/\\b/", "ab", 2, A, "2-2"},     // true at the end of the text
        MatchCase{"/a\\B/", "ab a b", 0, S, "3-4"},
        MatchCase{"/\\B/", "ab", 0, S, "2-2"},
        MatchCase{"/\\ca/", "ba a", 0, S, "3-4"},
        MatchCase{"/a\\Mb/", "ab", 0, S, "0-1"},
        MatchCase{"/a\\mb/", "ab", 0, S, "1-2"},
        MatchCase{"/\\Ma\\m/", "a", 0, A, "1-0"},
        MatchCase{"/a/b/", "a/b", 0, S, "0-3"},
        MatchCase{"/a b/x", "ab", 0, S, "0-2"},
        MatchCase{"/a\\ b/x", "ab", 0, S, "no"},
        MatchCase{"/[-a]+/", "-a", 0, S, "1-2"},
        MatchCase{"/[\\-a]+/", "-a", 0, S, "0-2"},
        MatchCase{"/[]/", "abc", 0, S, "no"},
        MatchCase{"/[^]/", "\xFF", 0, S, "0-1"},
        MatchCase{"/[^a]/", "a", 0, S, "no"},
        MatchCase{"/b/", "abc", 5, S, "-1--1"},    // a position past the end matches nothing
        MatchCase{"/[b]/", "abc", 4, A, "-1--1"}));

INSTANTIATE_TEST_SUITE_P(
    LookAround, Matching,
    testing::Values(
        MatchCase{"/(abc)?=a/", "abc", 0, S, "0-1 1:0-3"},
        MatchCase{"/a?!b/", "abac", 0, S, "1-2"},
        MatchCase{"/b?!./", "bba", 0, S, "2-3"},
        MatchCase{"/(ab)?#2c/", "abc", 0, S, "2-3 1:0-2"},
        MatchCase{"/(x)?~1a/", "xa", 0, S, "no"},
        MatchCase{"/(x)?~1a/", "ya", 0, S, "1-2"},
        MatchCase{"/(x)?~1a/", "a", 0, S, "0-1"},  // nothing before: the negation holds
        MatchCase{"/x?#3a/", "xa", 1, A, "no"},    // too little before: the look-behind fails
        // A look-behind may reach past the position it stands at.
        MatchCase{"/(ab)?#1b/", "ab", 1, A, "1-2 1:0-2"},
        MatchCase{"/(ab)?#1/", "ab", 1, A, "1-1 1:0-2"},
        // The rest after a repetition inside a look-ahead includes what follows it.
        MatchCase{"/(a*)?=ab/", "aab", 0, A, "no"},
        MatchCase{"/(a*)?=a/", "aab", 0, A, "0-1 1:0-1"}));

TEST(MatchBackReference, SameMatch) {
  EXPECT_EQ(run("/(a+)b\\1/", "abab", 0, S), "no");
  // The plus's continuation check meets "\1" before group 1 is written, so at 0 the plus
  // gives everything back and the group records 0-0; at 1 that empty group lets the check pass.
  EXPECT_EQ(run("/(a+)b\\1/", "aabaa", 0, S), "1-4 1:1-2");
  EXPECT_EQ(run("/(x)\\1/", "xX", 0, S), "no");
  EXPECT_EQ(run("/(x)\\1/i", "xX", 0, S), "no");  // no folding for references
  EXPECT_EQ(run("/\\1a/", "a", 0, S), "no");        // group 1 has not matched
  EXPECT_EQ(run("/(b)?\\1a/", "a", 0, S), "no");
  EXPECT_EQ(run("/(\\b)\\1a/", "a", 0, S), "0-1 1:0-0");  // an empty group matches empty
  EXPECT_EQ(run("/(a)\\16/", "aa", 0, S), "no");    // 16 and up record nothing
  // The root's own slot 0 stays unset while it matches, so \0 fails.
  EXPECT_EQ(run("/a\\0/", "aa", 0, S), "no");
  EXPECT_EQ(run("/\\ma\\0/", "aa", 0, S), "no");
}

TEST(MatchGroups, PastTheSixteenthGroupAndRepeatButRecordNothing) {
  Regexp re("/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)+(q)\\16/");
  ASSERT_TRUE(re.isValid());
  MatchRecord m;
  EXPECT_EQ(re.match("abcdefghijklmnoppq", &m), 0);  // "\16" names no recorded group
  Regexp plain("/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)(o)(p)+(q)/");
  ASSERT_EQ(plain.match("abcdefghijklmnoppq", &m), 1);
  EXPECT_EQ(m.count, 16);
  EXPECT_EQ(m.ends[0], 18);
  for (int g = 1; g < 16; ++g) {
    EXPECT_EQ(m.starts[g], g - 1) << g;
    EXPECT_EQ(m.ends[g], g) << g;
  }
}

TEST(MatchBackReference, OtherMatch) {
  const std::string line = "<<abc>>";
  MatchRecord startMatch;
  Regexp start("/<<(\\w+)>/");
  ASSERT_EQ(start.matchFrom(line.data(), line.data(), line.data() + line.size(), &startMatch, 1),
            1);
  ASSERT_EQ(startMatch.starts[1], 2);

  Regexp end("/\\y1\\y2x/");
  MatchRecord m;
  const std::string text = "..abcx";
  // Without a back-reference the element fails where it stands.
  EXPECT_EQ(end.matchFrom(text.data(), text.data(), text.data() + text.size(), &m, 0), 0);
  end.setBackReference(line.data(), &startMatch);
  EXPECT_EQ(end.matchFrom(text.data(), text.data(), text.data() + text.size(), &m, 0), 1);
  EXPECT_EQ(describe(1, m), "2-6");
  // An unset pair in the other record matches the empty text.
  Regexp onlyUnset("/\\y3a/");
  onlyUnset.setBackReference(line.data(), &startMatch);
  EXPECT_EQ(onlyUnset.match("a", &m), 1);
  Regexp folded("/\\y1/i");
  folded.setBackReference(line.data(), &startMatch);
  EXPECT_EQ(folded.match("ABC", &m), 0);
  // The reference stays in effect for later calls until set again.
  EXPECT_EQ(end.match("abcx", &m), 1);
  end.setBackReference(nullptr, nullptr);
  EXPECT_EQ(end.match("abcx", &m), 0);
}

TEST(MatchRecordState, ResetOncePerCall) {
  Regexp re("/b/");
  MatchRecord m;
  std::memset(&m, 0x55, sizeof m);
  EXPECT_EQ(re.match("aab", &m), 1);
  EXPECT_EQ(m.count, 1);
  EXPECT_EQ(describe(1, m), "2-3");

  // A slot written during an attempt that failed stays when no later attempt writes it.
  Regexp stale("/(x)?!y/");
  EXPECT_EQ(stale.match("xy", &m), 1);
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(describe(1, m), "1-2 1:0-1");
}

TEST(MatchRecordState, FirstElementCheckLeavesRecordAlone) {
  const std::string text = "xfoo";
  MatchRecord m;
  std::memset(&m, 0x55, sizeof m);
  Regexp word("/\\bfoo/");
  word.setAnchored(1);
  EXPECT_EQ(word.matchFrom(text.data() + 1, text.data(), text.data() + 4, &m, -1), 0);
  EXPECT_EQ(m.count, 0x55555555);
  EXPECT_EQ(m.starts[0], 0x5555);
  // Any other failure resets it.
  Regexp other("/f(o)x/");
  other.setAnchored(1);
  EXPECT_EQ(other.matchFrom(text.data() + 1, text.data(), text.data() + 4, &m, -1), 0);
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.starts[0], -1);
  EXPECT_EQ(m.ends[15], -1);
}

TEST(MatchAnchoring, OverrideLastsOneCall) {
  Regexp re("/b/");
  MatchRecord m;
  const char* text = "ab";
  EXPECT_EQ(re.matchFrom(text, text, text + 2, &m, -1), 1);  // searching by default
  EXPECT_EQ(re.matchFrom(text, text, text + 2, &m, 1), 0);
  EXPECT_EQ(re.anchored, 0);
  re.setAnchored(1);
  EXPECT_EQ(re.matchFrom(text, text, text + 2, &m, -1), 0);
  EXPECT_EQ(re.match(text, &m), 0);
  EXPECT_EQ(re.matchFrom(text, text, text + 2, &m, 0), 1);
  EXPECT_EQ(re.anchored, 1);
  EXPECT_EQ(re.matchFrom(text + 1, text, text + 2, &m, -1), 1);
  EXPECT_EQ(re.matchFrom(text + 1, text, text + 2, &m, 7), 1);
}

TEST(MatchAnchoring, TextEndBoundsTheMatch) {
  Regexp re("/abc$/");
  MatchRecord m;
  const char* text = "abcdef";
  EXPECT_EQ(re.matchFrom(text, text, text + 3, &m, 0), 1);
  EXPECT_EQ(describe(1, m), "0-3");
  EXPECT_EQ(re.matchFrom(text, text, text + 2, &m, 0), 0);
  // Offsets count from the text start, not from the position tried.
  EXPECT_EQ(re.matchFrom(text + 3, text + 3, text + 6, &m, 0), 0);
  Regexp def("/def/");
  EXPECT_EQ(def.matchFrom(text + 3, text, text + 6, &m, 1), 1);
  EXPECT_EQ(describe(1, m), "3-6");
}

// A greedy run of a class with one to three stop bytes is scanned eight bytes a step: it must end
// at the first stop byte wherever that stands in or across a step, and not at a byte next to a
// stop byte in value or at a high byte (what a word-wide test could mistake for one). Four stop
// bytes take the byte-by-byte scan; the answers are the same.
TEST(MatchClassRun, EndsAtTheFirstStopByteWhereverItStands) {
  struct Case {
    const char* pattern;
    std::string stops;   // the bytes that end the run
    std::string filler;  // bytes the run takes, cycled
  };
  const Case cases[] = {
      {"/[^,]*/", ",", std::string("+-\x80\xff\x01.a", 7)},
      {"/[^\\/\\\\]*/", "/\\", std::string("0.]\xaf\x80\x2e\x5d[", 8)},
      {"/[^ \\t\\n]*/", " \t\n", std::string("\x1f!\x08\x0b\x0c\x89", 6)},
      {"/[^abcd]*/", "abcd", std::string("efg\xe1`", 5)},
  };
  for (const Case& c : cases) {
    Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern;
    for (const char stop : c.stops) {
      for (int at = 0; at <= 40; ++at) {
        std::string text;
        for (int i = 0; i < 48; ++i) text += c.filler[static_cast<size_t>(i) % c.filler.size()];
        const bool none = at == 40;  // no stop byte at all: the run ends with the text
        if (!none) text[static_cast<size_t>(at)] = stop;
        if (!none && at + 1 < 48) text[static_cast<size_t>(at + 1)] = c.stops[0];
        for (int from : {0, 3}) {
          if (from > at && !none) continue;
          MatchRecord m;
          ASSERT_EQ(re.matchFrom(text.data() + from, text.data(), text.data() + text.size(), &m, 1),
                    1);
          EXPECT_EQ(m.ends[0], none ? 48 : at)
              << c.pattern << " stop " << static_cast<int>(stop) << " at " << at << " from " << from;
        }
      }
    }
  }
}

}  // namespace
