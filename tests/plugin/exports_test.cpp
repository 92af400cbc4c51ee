// The module shows a host its five entry points, the optional LineState, and nothing else of its own: no engine, colour set
// or C++ runtime symbol that could clash with the host's.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace plugintest {
namespace {

TEST(Exports, OnlyTheEntryPointsAreDefined) {
  const std::string command = "nm -D --defined-only '" + std::string(PROJECT_BINARY_DIR) + "/lib/prismel.so'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    names.insert(text.substr(text.rfind(' ') + 1));
  }
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(names, (std::set<std::string>{"ClosePlugin", "ExitKESTREL", "LineState", "OpenPlugin",
                                          "ProcessEditorEvent", "SetStartupInfo"}));
}

}  // namespace
}  // namespace plugintest
