// The walk after a repetition whose continuation check held (Regexp::finishEnd): the rest of its
// list is not matched a second time; and a check that meets a repetition whose own check held
// there (Regexp::heldRep) takes that rest as known. Nothing else changes: every call gives the
// result, the record and the step count of a walk that matches it all again, wherever the memo
// starts and whatever the work account leaves.
#include <gtest/gtest.h>

#include <cstring>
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

}  // namespace
