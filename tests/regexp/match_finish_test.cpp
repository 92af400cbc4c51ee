// The walk after a repetition whose continuation check held (Regexp::finishEnd): the rest of its
// list is not matched a second time; and a check that meets a repetition whose own check held
// there (Regexp::heldRep) takes that rest as known. Nothing else changes: every call gives the
// result, the record and the step count of a walk that matches it all again, wherever the memo
// starts and whatever the work account leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "prismel/regexp/match_work.h"

#include "match_calls.h"

using namespace prismel;
using prismel_test::Call;
using prismel_test::callAt;
using prismel_test::forEveryCall;

namespace {


struct Case {
  const char* pattern;
  const char* text;
};

// Repetitions inside nested groups with rests that write groups, look around, branch and repeat
// again, inside alternatives, optionals, look-aheads and other repetitions; the directive rule of
// the C description; and patterns that must not finish: a back-reference to the pattern's own
// group, "\m" and "\M".
const Case Cases[] = {
    {"/(#([^ \\t])?~2[^\\/\\\\]*(\\/[^\\/*\\\\][^\\/\\\\]*)*\\/?)$/", "#include <sys/types.h>"},
    {"/(#([^ \\t])?~2[^\\/\\\\]*(\\/[^\\/*\\\\][^\\/\\\\]*)*\\/?)$/", "#define X a/b/* c */"},
    {"/((a+)(b*))(c)d/", "aabbcd aabcd abd"},
    {"/(\\w+)\\s*(=)\\s*(\\w*)$/", "key = value  x=  "},
    {"/a*\\m(b+)\\Mc/", "aabbbc aabbbd"},
    {"/((x*)y(z?))+w/", "xxyzxyw xyxyzq"},
    {"/(\\d+)(px)?=(\\w)/", "12px 30em 7px"},
    {"/([a-c]*)(d|e)(f{1,2})/", "abcdff abef abcdg"},
    {"/(a{2,})(a*?)b/", "aaaab aab ab"},
    {"/(a{1,3})(b{0,2}?)c/", "aaabbc abc aaaac"},
    {"/(a*)b\\1/", "aabaa aaba"},
    {"/(x|y*)z/", "yyz xz z"},
    {"/(a*)?b/", "aab b"},
    {"/(a*b)?=ab/", "aab ab"},
    {"/(a*b)/i", "AAb aB"},
    // Repetitions in a row, each checked within the check of the one before, with rests that
    // write groups, look ahead, branch, count and repeat again.
    {"/a*b*c*d*e*$/", "aabbccddee aabbccdd aabbx bbdd"},
    {"/\\w+\\s*=\\s*(\\w*)\\s*;/", "count  =  value ; n=; x = y"},
    {"/[a-c]*(x*)y*(z)?w/", "abxxyyzw abyw abxxz"},
    {"/(x*y*)*z/", "xxyyxyz xyq"},
    {"/(p|q*)r*s/", "qqrrs prs qqs"},
    {"/a*?b*c+d/", "aabbccd abd"},
    {"/a{1,3}b*c{0,2}d*?e/", "aabbcce abbbccce ae"},
    {"/(a*b*c)?=a+b*c/", "aabbc abc ac"},
    {"/a*b*(c*d*)?!x/", "aabbccdd aabbx"},
    // A check whose climb above the repetition's own list writes a group that list wrote too:
    // the record no longer holds what the list wrote, so the walk must match the list again.
    {"/((\\w{0,}?.?\?)*(b)?)\\s/", "abb  bbabb ab"},
    {"/(((\\w{1,}?.?\?)*(b)?))\\s/", " bbabb ab abb "},
    {"/(a*)b*\\1/", "aabbaa aabba"},
    {"/a*\\mb*c*\\Md/", "aabbccd abx"},
};

void expectSameCalls(Regexp& finishing, Regexp& walking, const std::string& text) {
  forEveryCall(text, [&](size_t pos, int anchoring) {
    const Call a = callAt(finishing, text, pos, anchoring);
    const Call b = callAt(walking, text, pos, anchoring);
    ASSERT_EQ(a.result, b.result) << "at " << pos << " anchoring " << anchoring;
    ASSERT_EQ(std::memcmp(&a.record, &b.record, sizeof a.record), 0)
        << "at " << pos << " anchoring " << anchoring;
    ASSERT_EQ(a.steps, b.steps) << "at " << pos << " anchoring " << anchoring;
    ASSERT_EQ(a.aborted, b.aborted);
  });
}

TEST(MatchFinish, GivesWhatTheSecondRunGives) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pattern);
    Regexp finishing(c.pattern);
    Regexp walking(c.pattern);
    ASSERT_TRUE(finishing.isValid());
    walking.finishAllowed = 0;
    expectSameCalls(finishing, walking, c.text);
  }
}

// The memo made at once, or after a few steps, in the middle of a check or of a known rest.
TEST(MatchFinish, GivesWhatTheSecondRunGivesWhereverTheMemoStarts) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pattern);
    for (int32_t after : {0, 1, 3, 7, 12, 20, 40}) {
      SCOPED_TRACE(after);
      Regexp finishing(c.pattern);
      Regexp walking(c.pattern);
      finishing.memoAfterSteps = after;
      walking.memoAfterSteps = after;
      walking.finishAllowed = 0;
      expectSameCalls(finishing, walking, c.text);
    }
  }
}

// A work account that runs out anywhere in a call, a known rest included: the same answer and
// the same charge as the walk that matches everything again.
TEST(MatchFinish, ChargesAWorkAccountAsTheSecondRunDoes) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pattern);
    Regexp finishing(c.pattern);
    Regexp walking(c.pattern);
    walking.finishAllowed = 0;
    const std::string text = c.text;
    for (int64_t limit = 1; limit < 400; limit += 3) {
      MatchWork a;
      MatchWork b;
      a.limit = b.limit = limit;
      for (size_t pos = 0; pos <= text.size(); ++pos) {
        MatchWork* before = chargeMatchWorkTo(&a);
        const Call x = callAt(finishing, text, pos, 1);
        chargeMatchWorkTo(&b);
        const Call y = callAt(walking, text, pos, 1);
        chargeMatchWorkTo(before);
        ASSERT_EQ(x.result, y.result) << "limit " << limit << " at " << pos;
        ASSERT_EQ(std::memcmp(&x.record, &y.record, sizeof x.record), 0)
            << "limit " << limit << " at " << pos;
        ASSERT_EQ(a.spent, b.spent) << "limit " << limit << " at " << pos;
      }
    }
  }
}

// Patterns made at random from groups, alternatives, look-arounds and every kind of repetition
// (and, now and then, a back-reference or a mark, which turn both shortcuts off), on short texts,
// with the memo starting anywhere and work accounts running out anywhere: every call as the walk
// without the shortcuts gives it. A known rest taken after the record changed fails here; the
// rarer fault of the walk's finish found this way (a list's end the climb above it overwrote)
// has its own cases in the table above.
class RandomPattern {
 public:
  explicit RandomPattern(unsigned seed) : rng_(seed) {}
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string pattern() { return "/" + list(0) + "/"; }

 private:
  std::string list(int depth) {
    std::string out;
    for (int n = 1 + below(4); n > 0; --n) out += item(depth);
    return out;
  }
  std::string item(int depth) {
    static const char* const leaves[] = {"a", "b", "c", "[ab]", "[^c]", ".", "$", "\\w", "\\s"};
    static const char* const operators[] = {"",     "",   "*",     "+",     "?",      "*?",
                                            "+?",   "?\?", "{1,2}", "{2,}", "{0,2}?", "{1,}?"};
    if (below(40) == 0) return "\\1";
    if (below(50) == 0) return below(2) ? "\\m" : "\\M";
    const int kind = below(depth > 2 ? 3 : 8);
    std::string base = kind < 5   ? leaves[below(9)]
                       : kind < 7 ? "(" + list(depth + 1) + ")"
                                  : "(" + list(depth + 1) + ")|(" + list(depth + 1) + ")";
    const int look = below(20);
    if (look == 0) return base + "?=";
    if (look == 1) return base + "?!";
    return base + operators[below(12)];
  }
  std::mt19937 rng_;
};

TEST(MatchFinish, RandomPatternsGiveWhatTheSecondRunGives) {
  RandomPattern random(20270105);
  int compared = 0;
  for (int round = 0; round < 10000; ++round) {
    const std::string pattern = random.pattern();
    Regexp finishing(pattern.c_str());
    Regexp walking(pattern.c_str());
    if (!finishing.isValid()) continue;
    SCOPED_TRACE(pattern);
    walking.finishAllowed = 0;
    finishing.memoAfterSteps = walking.memoAfterSteps = random.below(3) ? 2048 : random.below(30);
    std::string text;
    for (int n = random.below(14); n > 0; --n) text += "abc "[random.below(4)];
    SCOPED_TRACE(text);
    const bool shared = random.below(2) != 0;
    if (shared) beginMatchText();
    for (size_t pos = 0; pos <= text.size(); ++pos) {
      for (int anchoring : {1, 0}) {
        MatchWork a;
        MatchWork b;
        a.limit = b.limit = random.below(3) ? int64_t{1} << 40 : 1 + random.below(300);
        MatchWork* before = chargeMatchWorkTo(&a);
        const Call x = callAt(finishing, text, pos, anchoring);
        chargeMatchWorkTo(&b);
        const Call y = callAt(walking, text, pos, anchoring);
        chargeMatchWorkTo(before);
        ASSERT_EQ(x.result, y.result) << "at " << pos << " anchoring " << anchoring;
        ASSERT_EQ(std::memcmp(&x.record, &y.record, sizeof x.record), 0)
            << "at " << pos << " anchoring " << anchoring;
        ASSERT_EQ(x.steps, y.steps) << "at " << pos << " anchoring " << anchoring;
        ASSERT_EQ(a.spent, b.spent) << "at " << pos << " anchoring " << anchoring;
        ++compared;
      }
    }
    if (shared) endMatchText();
  }
  EXPECT_GT(compared, 10000);
}

}  // namespace
