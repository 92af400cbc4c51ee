// Matching allocates nothing: this test binary counts every operator new, and a batch of
// matches of every kind must leave the count where it was.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <memory>
#include <string>

#include "prismel/regexp/heap_block.h"
#include "prismel/regexp/pattern_check.h"
#include "prismel/regexp/regexp.h"

#include "tests/support/counting_new.h"

using namespace prismel;

namespace {

TEST(MatchAllocation, MatchingAllocatesNothing) {
  const char* const patterns[] = {
      "/\"((\\\\.)|[^\"])*\"/", "/(a*)*b/",   "/(\\w+)\\s*=\\s*\\1/", "/\\y1x?#1/",
      "/(ab)|(cd)+?e{2,3}?/i",  "/x{2,}?y/", "/(a)?=a\\m\\M/",        "/[^x]*?$/",
  };
  const std::string text = "say \"a\\\"b\" aab x = x cdcdee xxxy";
  MatchRecord back{};
  for (int g = 0; g < 16; ++g) back.starts[g] = back.ends[g] = -1;
  back.starts[1] = 0;
  back.ends[1] = 3;
  for (const char* pattern : patterns) {
    Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    re.setBackReference(text.data(), &back);
    MatchRecord m;
    const long before = allocations.load();
    for (size_t pos = 0; pos <= text.size(); ++pos) {
      for (int anchoring : {0, 1}) {
        re.matchFrom(text.data() + pos, text.data(), text.data() + text.size(), &m, anchoring);
      }
    }
    re.match(text.c_str(), &m);
    EXPECT_EQ(allocations.load(), before) << pattern;
  }
  // The counter does see allocations, so the check above can fail.
  const long before = allocations.load();
  Regexp compiled("/abc/");
  EXPECT_GT(allocations.load(), before);
}

// A pattern's compiled size grows with its length and stays small; a body longer than
// MaxPatternLength is refused before anything is built for it.
TEST(CompileAllocation, CompiledSizeIsProportionalAndLongPatternsAreRefused) {
  struct Case {
    const char* name;
    std::string piece;
  };
  const Case cases[] = {{"literal", "a"}, {"class", "[a-z]"}, {"repetition", "a*"}, {"group", "(a)"}};
  for (const Case& c : cases) {
    std::string body;
    while (body.size() + c.piece.size() <= static_cast<size_t>(MaxPatternLength)) body += c.piece;
    const std::string pattern = "/" + body + "/";
    const long before = allocatedBytes;
    Regexp re(pattern.c_str());
    EXPECT_TRUE(re.isValid()) << c.name;
    // Allocations of the compile, the tokens array included (freed again at its end).
    EXPECT_LE(allocatedBytes - before, 80L * static_cast<long>(body.size())) << c.name;
  }
  const std::string huge = "/" + std::string(10 * 1024 * 1024, 'a') + "/";
  const long before = allocatedBytes;
  Regexp re(huge.c_str());
  EXPECT_FALSE(re.isValid());
  EXPECT_LT(allocatedBytes - before, 1024);
  MatchRecord m;
  EXPECT_EQ(re.match("aaaa", &m), 0);
  // The checker's explanation of the refusal builds nothing for the body either.
  PatternFault fault;
  const long beforeExplain = allocatedBytes;
  EXPECT_EQ(explainPatternFault(huge.c_str(), &fault), 1);
  EXPECT_LT(allocatedBytes - beforeExplain, 1024);
  EXPECT_STREQ(fault.reason, "the pattern is too long");
  const std::string justOver = "/" + std::string(MaxPatternLength + 1, 'a') + "/";
  EXPECT_FALSE(Regexp(justOver.c_str()).isValid());
}

// compiledBytes is what an expression keeps: the blocks its compile allocated, less the tokens
// array it freed, each with between 8 and 24 bytes of the allocator's bookkeeping and rounding.
TEST(CompileAllocation, CompiledBytesCountWhatTheCompileKeeps) {
  for (const char* piece : {"a", "[a-z]", "a*", "(a|b)?", "\\w+x"}) {
    std::string body;
    for (int i = 0; i < 500; ++i) body += piece;
    const std::string pattern = "/" + body + "/";
    const long bytesBefore = allocatedBytes;
    const long blocksBefore = allocations;
    auto re = std::make_unique<Regexp>(pattern.c_str());
    ASSERT_TRUE(re->isValid()) << piece;
    const long tokenBytes = 4L * static_cast<long>(body.size() + 1);
    const long kept = allocatedBytes - bytesBefore - tokenBytes;
    const long blocks = allocations - blocksBefore - 1;
    EXPECT_GE(re->compiledBytes(), kept + 8 * blocks) << piece;
    EXPECT_LE(re->compiledBytes(), kept + 24 * blocks) << piece;
  }
  // An empty expression keeps itself alone.
  EXPECT_EQ(Regexp().compiledBytes(), heapBlockBytes(sizeof(Regexp)));
}

}  // namespace
