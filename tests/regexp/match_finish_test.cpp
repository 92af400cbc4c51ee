// The walk after a repetition whose continuation check held (Regexp::finishEnd): the rest of its
// list is not matched a second time, and nothing else changes. Every call gives the result, the
// record and the step count of a walk that matches it again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
};

TEST(MatchFinish, GivesWhatTheSecondRunGives) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.pattern);
    Regexp finishing(c.pattern);
    Regexp walking(c.pattern);
    ASSERT_TRUE(finishing.isValid());
    walking.finishAllowed = 0;
    const std::string text = c.text;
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
}

}  // namespace
