// What keeps any pattern and any text from hanging or crashing: texts longer than the 16-bit
// offsets, repetitions of operands that match empty, the recursion guard and the step budget.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "prismel/regexp/regexp.h"

using namespace prismel;

namespace {

int searchIn(Regexp& re, const std::string& text, MatchRecord* m, int anchoring = 0) {
  return re.matchFrom(text.data(), text.data(), text.data() + text.size(), m, anchoring);
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(GuardLongText, OffsetsStayWithin16Bits) {
  const std::string text = std::string(40000, 'a') + "b";
  MatchRecord m;
  Regexp b("/b/");
  EXPECT_EQ(searchIn(b, text, &m), 0);  // beyond what offsets can express
  Regexp tail("/a+$/");
  ASSERT_EQ(searchIn(tail, text, &m), 1);
  EXPECT_EQ(m.starts[0], 0);
  EXPECT_EQ(m.ends[0], 32767);
  Regexp group("/(a+)\\1/");
  ASSERT_EQ(searchIn(group, text, &m), 1);
  EXPECT_GE(m.starts[1], 0);
  EXPECT_LE(m.ends[0], 32767);
  // A position inside the text but past the first 32767 bytes matches nothing.
  EXPECT_EQ(b.matchFrom(text.data() + 39000, text.data(), text.data() + text.size(), &m, 1), 0);
  // match() stops looking for the terminator where offsets end.
  EXPECT_EQ(tail.match(text.c_str(), &m), 1);
  EXPECT_EQ(m.ends[0], 32767);
}

TEST(GuardLongText, LongestLineMatchesInFull) {
  const std::string text = "\"" + std::string(32763, 'x') + "\\\"\"";
  ASSERT_EQ(text.size(), 32767u);
  Regexp str("/\"((\\\\.)|[^\"])*\"/");
  MatchRecord m;
  ASSERT_EQ(searchIn(str, text, &m, 1), 1);
  EXPECT_EQ(m.ends[0], 32767);
  EXPECT_EQ(m.starts[1], 32764);  // the last repetition: the escaped quote
  EXPECT_EQ(m.starts[2], 32764);
}

TEST(GuardEmptyOperand, RepetitionsEnd) {
  const char* const patterns[] = {
      "/(a*)*/",      "/()*/",         "/(\\b)*/",    "/a**/",        "/(a*)+/",
      "/(a*)*?b/",    "/(a*)+?b/",     "/(a*){2,}/",  "/(a*){2,}?b/", "/(\\m)*x/",
      "/(a?)*b/",     "/(a|)*b/",      "/(x?=)*b/",   "/((a*)*)*c/",  "/(a*){0,255}/",
      "/(a*){5,}?/",  "/(()*)*?z/",
  };
  for (const char* pattern : patterns) {
    Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    MatchRecord m;
    for (const char* text : {"", "aab", "bbbb", "xyz"}) {
      const int matched = re.match(text, &m);
      EXPECT_TRUE(matched == 0 || matched == 1) << pattern;
      if (matched) {
        EXPECT_LE(m.starts[0], m.ends[0]) << pattern << " on " << text;
      }
    }
  }
}

// Runs fn on a thread with a small stack, so that a recursion the guard failed to bound
// would crash the test instead of passing on the large main stack.
template <typename Fn>
void onSmallStack(Fn fn) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 4u << 20);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<Fn*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &fn), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(GuardDepth, NestedContinuationChecksAreBounded) {
  // Every star's continuation check runs the stars after it: the checks nest once per star.
  const std::string manyStars = "/" + repeated("a*", 5000) + "b/";
  const std::string deepGroups = "/" + repeated("(a*", 150) + repeated(")*", 150) + "b/";
  int results[3] = {-1, -1, -1};
  onSmallStack([&] {
    MatchRecord m;
    Regexp stars(manyStars.c_str());
    Regexp groups(deepGroups.c_str());
    const std::string text = repeated("a", 50) + "b";
    results[0] = stars.isValid() && searchIn(stars, text, &m);
    results[1] = groups.isValid() && searchIn(groups, text, &m);
    // A pattern the guard lets through still matches normally afterwards.
    Regexp few(("/" + repeated("a*", 10) + "b/").c_str());
    results[2] = searchIn(few, text, &m) && m.ends[0] == 51;
  });
  EXPECT_EQ(results[0], 0);  // the guard gave up: no match rather than a crash
  EXPECT_GE(results[1], 0);
  EXPECT_EQ(results[2], 1);
}

TEST(GuardBudget, ExplosiveBacktrackingGivesUp) {
  // Each star gives back byte by byte and reruns every star after it: time grows with the
  // text length to the power of the number of stars, far beyond any useful wait. With a
  // back-reference the matcher cannot remember what failed, and only the budget stops it.
  Regexp re(("/" + repeated("a*", 12) + "b\\1?/").c_str());
  const std::string text(300, 'a');
  MatchRecord m;
  EXPECT_EQ(searchIn(re, text, &m), 0);
  EXPECT_EQ(re.aborted, 1);
  // A fresh call starts with a fresh budget.
  EXPECT_EQ(re.match("aab", &m), 1);
  EXPECT_EQ(re.aborted, 0);
  EXPECT_EQ(m.ends[0], 3);
}

}  // namespace
