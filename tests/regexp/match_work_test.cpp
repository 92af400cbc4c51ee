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
  Regexp explosive("/(a*a*a*a*a*a*a*a*b)/");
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

}  // namespace
