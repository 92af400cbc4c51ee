// Start-up and shut-down: where the colour set is looked for, what an unusable colour set does,
// and that a repeated SetStartupInfo or ExitKESTREL leaves nothing behind that a later event uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_host.h"

namespace plugintest {
namespace {

namespace fs = std::filesystem;

std::string fixtureText(const std::string& fixture) {
  std::ifstream in(fs::path(TEST_SOURCE_DIR) / "fixtures" / fixture / "colorset.hrc", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Works in a temporary current folder, since module paths without a leading '/' are relative.
class InFolder {
 public:
  InFolder() : previous_(fs::current_path()) { fs::current_path(folder_.path()); }
  ~InFolder() { fs::current_path(previous_); }
  const std::string& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  fs::path previous_;
};

int refreshPaintFile(TestHost& host) {
  Document doc("a.paint", {"int 1"});
  return host.refresh(doc);
}

TEST(Startup, ColorSetPathFromTheModulePath) {
  struct PathCase {
    const char* modulePath;
    const char* colorSetFile;  // relative to the current folder
  };
  const PathCase cases[] = {
      {"C:\\TOOLS\\X.DLL", "C:\\TOOLS\\colorset.hrc"},  // one file name here: '\' is no separator
      {"D:/x/y.dll", "D:/x/colorset.hrc"},
      {"prismel.so", "colorset.hrc"},
      {"mixed\\dir/sub\\m.so", "mixed\\dir/sub\\colorset.hrc"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.modulePath);
    InFolder folder;
    const fs::path file = fs::path(folder.path()) / c.colorSetFile;
    fs::create_directories(file.parent_path());
    writeFile(file.string(), fixtureText("paint"));
    TestHost host("");
    EXPECT_EQ(host.start(std::string(c.modulePath)), 0);
    EXPECT_EQ(refreshPaintFile(host), 1);
    // The colour set is not looked for anywhere else.
    fs::remove(file);
    EXPECT_EQ(host.start(std::string(c.modulePath)), 0);
    EXPECT_EQ(refreshPaintFile(host), 0);
  }
}

// A module path that fills all 260 bytes, without a NUL.
TEST(Startup, ModulePathOfFullLength) {
  TempFolder base;
  std::string directory = base.path() + "/";
  while (directory.size() < 260) {
    // Each component is a name and its '/'; never leave room for less than two bytes.
    const size_t room = 260 - directory.size();
    size_t take = std::min<size_t>(room, 41);
    if (room - take == 1) take -= 1;
    directory += std::string(take - 1, 'd') + "/";
  }
  ASSERT_EQ(directory.size(), 260u);
  ASSERT_EQ(directory.back(), '/');
  fs::create_directories(directory);
  writeFile(directory + "colorset.hrc", fixtureText("paint"));
  char raw[260];
  std::memcpy(raw, directory.data(), sizeof raw);
  TestHost host("");
  EXPECT_EQ(host.startWithRawPath(raw), 0);
  EXPECT_EQ(refreshPaintFile(host), 1);
}

TEST(Startup, UnusableColorSetAnswersEveryEventWithZero) {
  struct UnusableCase {
    const char* name;
    const char* content;  // null: no colorset.hrc at all
  };
  for (UnusableCase c : {UnusableCase{"missing", nullptr}, UnusableCase{"empty", ""},
                         UnusableCase{"no root element", "<type exts='/x/'></type>"}}) {
    SCOPED_TRACE(c.name);
    TestHost host("");
    if (c.content) writeFile(host.folder() + "/colorset.hrc", c.content);
    EXPECT_EQ(host.start(), 0);
    Document doc("x", {"x"});
    EXPECT_EQ(host.refresh(doc), 0);
    EXPECT_EQ(host.close(1), 0);
    EXPECT_TRUE(host.commands.empty());
  }
}

TEST(Startup, RepeatedStartupDropsEntriesAndStartsOver) {
  TestHost host("paint");
  host.start();
  Document doc("a.paint", {"/* open", "int 1"});
  ASSERT_EQ(host.refresh(doc), 1);
  ASSERT_EQ(host.refresh(doc), 1);
  // The entry of the editor went with the old colour set: its type is chosen afresh.
  host.start();
  host.clear();
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.linesRead().at(0), 0);
  EXPECT_EQ(host.regionsOf(1).at(1), (Paint{1, 0, 39, 0x13}));
}

TEST(Startup, ExitReleasesEverythingAndEventsAfterItDoNothing) {
  TestHost host("paint");
  host.start();
  Document doc("a.paint", {"/* open", "int 1"});
  ASSERT_EQ(host.refresh(doc), 1);
  EXPECT_EQ(host.exit(), 0);
  host.clear();
  EXPECT_EQ(host.refresh(doc), 0);
  EXPECT_EQ(host.close(1), 0);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(host.exit(), 0);
  // And it starts again after an exit.
  host.start();
  EXPECT_EQ(host.refresh(doc), 1);
}

TEST(Startup, OpenAndClosePluginDoNothing) {
  const PluginModule& module = PluginModule::get();
  EXPECT_EQ(module.openPlugin(), 0);
  EXPECT_EQ(module.closePlugin(), 0);
  TestHost host("paint");
  host.start();
  EXPECT_EQ(module.closePlugin(), 0);
  EXPECT_EQ(refreshPaintFile(host), 1);
}

}  // namespace
}  // namespace plugintest
