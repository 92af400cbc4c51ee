// An account shared by many match calls: every call charges its steps plus one, no call spends
// more than the account has left, and an empty account makes every call fail at once.
#include <gtest/gtest.h>

#include <string>

#include "prismel/regexp/match_work.h"
#include "prismel/regexp/regexp.h"

using namespace prismel;

namespace {

int tryAt(Regexp& re, const std::string& text, int pos, MatchRecord* m) {
  return re.matchFrom(text.data() + pos, text.data(), text.data() + text.size(), m, 1);
}

// Charges this test's account while it lives.
class Charging {
 public:
  explicit Charging(MatchWork* account) : before_(chargeMatchWorkTo(account)) {}
  ~Charging() { chargeMatchWorkTo(before_); }

 private:
  MatchWork* before_;
};

TEST(MatchWork, CallsChargeTheirStepsAndStopWhenTheAccountIsEmpty) {
  // The back-reference keeps the matcher from remembering what failed (match_memo.h).
  Regexp explosive("/(a*a*a*a*a*a*a*a*b)\\1?/");
  ASSERT_TRUE(explosive.isValid());
  const std::string text(2000, 'a');
  MatchRecord m;
  MatchWork account;
  account.limit = 100000;
  {
    Charging charging(&account);
    int calls = 0;
    for (int column = 0; column < static_cast<int>(text.size()); ++column) {
      EXPECT_EQ(tryAt(explosive, text, column, &m), 0);
      ++calls;
      if (account.exhausted()) break;
    }
    // The first call alone would spend the per-call limit (two million steps) without the account.
    EXPECT_EQ(calls, 1);
    EXPECT_LE(account.spent, account.limit + 1);
    EXPECT_TRUE(account.exhausted());
    // Once empty, even a pattern that plainly matches reports no match, and nothing is charged.
    Regexp plain("/a/");
    const int64_t spent = account.spent;
    EXPECT_EQ(tryAt(plain, text, 0, &m), 0);
    EXPECT_EQ(account.spent, spent);
  }
  // Without an account the same call matches again.
  Regexp plain("/a/");
  EXPECT_EQ(tryAt(plain, text, 0, &m), 1);
}

TEST(MatchWork, ASuccessfulCallChargesWhatItSpent) {
  Regexp word("/\\w+/");
  MatchWork account;
  account.limit = 1 << 30;
  const std::string text = "hello world";
  MatchRecord m;
  {
    Charging charging(&account);
    ASSERT_EQ(tryAt(word, text, 0, &m), 1);
  }
  EXPECT_EQ(m.ends[0], 5);
  // At least one step per byte taken, one for the call, and far from the per-call limit.
  EXPECT_GE(account.spent, 6);
  EXPECT_LT(account.spent, 100);
}

// A greedy repetition of a one-byte item is charged a step for every byte it takes and one for the
// try that ends it, besides a step per node, however the run is scanned; a limit that ends in the
// middle of a run stops it there. Each case's charge, checked against every smaller limit.
TEST(MatchWork, AGreedyRunOfOneByteItemsIsChargedPerByte) {
  struct Case {
    const char* pattern;
    std::string text;
    int matchEnd;
    int64_t charge;
  };
  const Case cases[] = {
      {"/x*/", "xxxx", 4, 8},                  // the run ends at the end of the text
      {"/[a-c]*d/", "abcabcd", 7, 12},          // a class, ended by a byte it lacks
      {"/[^,]+,/", "abc,def", 4, 9},           // a negated class
      {"/\\w*!/", "ab_9!", 5, 10},             // an element
      {"/X*q/i", "xXxq", 4, 9},                // a byte without regard to case
      {"/.*$/", "anything", 8, 14},             // any byte
      {"/a*/", "bbb", 0, 4},                   // a run of nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid());
    MatchRecord m;
    MatchWork account;
    account.limit = 1 << 30;
    {
      Charging charging(&account);
      ASSERT_EQ(tryAt(re, c.text, 0, &m), 1);
    }
    EXPECT_EQ(m.ends[0], c.matchEnd);
    EXPECT_EQ(account.spent, c.charge);
    // The call may spend its steps, the charge less one: exactly enough. Any less, wherever in
    // the run it runs out, and the call fails, charging all it had and the step that tripped.
    MatchWork enough;
    enough.limit = c.charge - 1;
    {
      Charging charging(&enough);
      EXPECT_EQ(tryAt(re, c.text, 0, &m), 1);
    }
    for (int64_t limit = 1; limit < c.charge - 1; ++limit) {
      MatchWork scant;
      scant.limit = limit;
      {
        Charging charging(&scant);
        EXPECT_EQ(tryAt(re, c.text, 0, &m), 0) << "limit " << limit;
      }
      EXPECT_EQ(scant.spent, limit + 1) << "limit " << limit;
    }
  }
}

}  // namespace
