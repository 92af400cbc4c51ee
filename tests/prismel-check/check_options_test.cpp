// prismel-check's command line: accepted forms and usage errors.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/prismel-check/check_options.h"

using prismel_check::parseCheckOptions;

TEST(CheckOptions, AcceptedForms) {
  // The lists passed in hold the arguments alone, with no program name in front. A failed parse
  // gives an empty optional and leaves its message in error.
  std::string error;
  auto all = parseCheckOptions({"--verbose", "--log", "out.log", "set.hrc"}, error);
  ASSERT_TRUE(all.has_value()) << error;
  EXPECT_TRUE(all->verbose);
  EXPECT_EQ(all->logFile.value_or(""), "out.log");
  EXPECT_EQ(all->colorSet, "set.hrc");

  auto joined = parseCheckOptions({"--log=x.log"}, error);
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->logFile.value_or(""), "x.log");
  // A command line with no colour set is valid: the field stays empty and no usage error is
  // raised.
  EXPECT_TRUE(joined->colorSet.empty());
  EXPECT_FALSE(joined->verbose);

  // Read by the shared reader: bundles, a value in the next word, "--" before a name.
  auto shared = parseCheckOptions({"-vh", "--text", "a.c", "--", "-odd.hrc"}, error);
  ASSERT_TRUE(shared.has_value()) << error;
  EXPECT_TRUE(shared->verbose);
  EXPECT_TRUE(shared->help);
  EXPECT_EQ(shared->texts, std::vector<std::string>{"a.c"});
  EXPECT_EQ(shared->colorSet, "-odd.hrc");

  auto help = parseCheckOptions({"--help"}, error);
  ASSERT_TRUE(help.has_value());
  EXPECT_TRUE(help->help);
}

TEST(CheckOptions, UsageErrorsAreNamed) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  // A final '--log' has no next word to take, while '--log=' has a value that is empty, hence two
  // messages. In '-vx' the v is accepted, so the error names x together with its bundle.
  const Case cases[] = {
      {{"--log"}, "option '--log' needs a value"},
      {{"--log="}, "--log needs a file name"},
      {{"--colour"}, "unknown option '--colour'"},
      {{"-vx"}, "unknown option '-x' in '-vx'"},
      {{"a.hrc", "b.hrc"}, "only one colour set can be checked at a time"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so that a message from the case before cannot satisfy the
    // comparison.
    std::string error;
    EXPECT_FALSE(parseCheckOptions(c.args, error).has_value()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}
