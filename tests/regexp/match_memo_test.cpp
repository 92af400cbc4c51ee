// The matcher's memo (match_memo.h): patterns whose continuation checks would rerun the rest of
// the pattern at every position finish in a number of steps in step with the text, and the memo
// changes nothing else: every call gives the result and the record of a full walk without it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "match_calls.h"

using namespace prismel;
using prismel_test::Call;
using prismel_test::callAt;
using prismel_test::forEveryCall;

namespace {


// The probes: each of them reruns the rest of the pattern for every byte a repetition gives back.
const char* const Probes[] = {
    "/(a*a*a*a*a*a*a*a*b)/", "/((a*)*b)/",   "/((a|a)*b)/",   "/((a|aa)*b)/",
    "/((a?(a?(a?)?)?)*b)/",
    "/((\\w+\\s?)*$)/",       "/(x?(a*)*)*b/", "/(a*?a*?a*?b)/", "/((a{1,3})*b)/",
};

std::string textFor(const char* pattern, size_t length) {
  std::string unit = std::strstr(pattern, "\\w") ? "word " : "a";
  std::string text;
  while (text.size() < length) text += unit;
  text.resize(length);
  if (unit == "word ") text.back() = '.';  // "$" never holds after a word
  return text;
}

TEST(MatchMemo, ProbesTakeStepsInStepWithTheText) {
  for (const char* pattern : Probes) {
    SCOPED_TRACE(pattern);
    Regexp re(pattern);
    ASSERT_TRUE(re.isValid());
    const std::string text = textFor(pattern, 8000);
    // One call searching the whole text, and a position-bound call at every column of one
    // shared text, as the highlighter makes them.
    const Call search = callAt(re, text, 0, 0);
    EXPECT_EQ(search.aborted, 0);
    EXPECT_LT(search.steps, 200 * static_cast<long>(text.size()));
    beginMatchText();
    long steps = 0;
    for (size_t column = 0; column < text.size(); ++column) {
      const Call c = callAt(re, text, column, 1);
      ASSERT_EQ(c.aborted, 0) << column;
      steps += c.steps;
    }
    endMatchText();
    EXPECT_LT(steps, 200L * static_cast<long>(text.size()));
  }
}

TEST(MatchMemo, WithoutItTheSameCallsGiveUp) {
  // So the figures above are the memo's doing.
  Regexp re(Probes[0]);
  re.memoAllowed = 0;
  EXPECT_EQ(callAt(re, textFor(Probes[0], 8000), 0, 1).aborted, 1);
}

struct OracleCase {
  const char* pattern;
  const char* text;
};

// Patterns with groups that are written during continuation checks that fail, alternatives,
// lazy and counted forms, look-arounds and marks, on texts where they match and where they do not.
const OracleCase OracleCases[] = {
    {"/(a*)*b/", "aaaab aaa"},
    {"/((a)|(b))*c/", "ababbac abab"},
    {"/(a*)(b)?a*c/", "aaabaaac aab"},
    {"/(\\w+\\s?)*$/", "one two three"},
    {"/(\\w+\\s?)*$/", "one two three."},
    {"/((a?)(b?))*c/", "ababbc abx"},
    {"/(a|ab)*(c)/", "abababc abab"},
    {"/(x*)(y*)(x*)z/", "xxyyxxz xyxy"},
    {"/a*\\m(b*)\\Mc/", "aabbc aabb"},
    {"/(a*?)(a*)b/", "aaab aaa"},
    {"/(a{2,})*b/", "aaaaab aaaa"},
    {"/(a{1,2}?)*b/", "aaab aa"},
    {"/((a)*)*?b/", "aab aa"},
    {"/(a*)(b)?=a*b/", "aab aa"},
    {"/(a*)(x)?!a*b/", "aaxaab"},
    {"/(a)?<=(a*?)b/", "aab aa"},
    {"/(<[^>]*>|[^<]+)*$/", "<a>text<b>more</b"},
    {"/(\"([^\"\\\\]|\\\\.)*\")*;/", "\"a\\\"b\"\"c\";\"d"},
    {"/^(\\s*(\\w+)\\s*=\\s*(\\w+)\\s*,?)*$/", " a = 1 , b=2,c = 3 "},
    {"/((a*)(b*))*c/i", "AabBaABbc aab"},
};

TEST(MatchMemo, GivesWhatAFullWalkGives) {
  for (const OracleCase& c : OracleCases) {
    SCOPED_TRACE(c.pattern);
    Regexp memo(c.pattern);
    Regexp full(c.pattern);
    ASSERT_TRUE(memo.isValid());
    memo.memoAfterSteps = 0;  // from the first step
    full.memoAllowed = 0;
    full.finishAllowed = 0;
    // The texts on their own and repeated, so that the memo spans many repetitions.
    std::string text = c.text;
    for (int round = 0; round < 2; ++round, text = text + text + text) {
      forEveryCall(text, [&](size_t pos, int anchoring) {
        const Call a = callAt(memo, text, pos, anchoring);
        const Call b = callAt(full, text, pos, anchoring);
        if (b.aborted) return;
        ASSERT_EQ(a.aborted, 0) << pos;
        ASSERT_EQ(a.result, b.result) << "at " << pos << " anchoring " << anchoring;
        ASSERT_EQ(std::memcmp(&a.record, &b.record, sizeof a.record), 0)
            << "at " << pos << " anchoring " << anchoring;
      });
    }
  }
}

TEST(MatchMemo, ASharedTextIsForgottenWhenTheNextBegins) {
  Regexp re("/((a|a)*b)/");
  re.memoAfterSteps = 0;
  // The same buffer with other bytes in it: what was learnt of the first text must not be used.
  std::string text(200, 'a');
  beginMatchText();
  EXPECT_EQ(callAt(re, text, 0, 1).result, 0);
  endMatchText();
  text.back() = 'b';
  beginMatchText();
  const Call c = callAt(re, text, 0, 1);
  endMatchText();
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.record.ends[0], 200);
  EXPECT_EQ(c.record.starts[2], 198);  // the last repeat of the group
}

}  // namespace
