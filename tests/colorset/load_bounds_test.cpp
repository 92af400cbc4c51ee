// The work of one load is bounded: includes that fan out stop at MaxLoadFiles files or
// MaxLoadElements elements with one message, and only regular files are read (a FIFO would block
// the load for good, a device may never end).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "scheme_names.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

namespace {

std::string boundMessage(const std::string& file) {
  return "load stopped in '" + file + "': one load reads at most " + std::to_string(MaxLoadFiles) +
         " files of " + std::to_string(MaxLoadBytes >> 20) + " MB in all, " +
         std::to_string(MaxLoadNodes) + " markup nodes and " + std::to_string(MaxLoadElements) +
         " elements";
}

// Eleven files, each including the next four times: 4^10 reads without the bound.
TEST(LoadBounds, IncludeFanOutStopsAtTheFileBound) {
  ScratchDir scratch;
  for (int i = 0; i < 11; ++i) {
    std::string text = "<scheme name=\"s" + std::to_string(i) + "\"/>\n";
    if (i < 10)
      for (int k = 0; k < 4; ++k) text += "<include name=\"f" + std::to_string(i + 1) + ".hrc\"/>\n";
    scratch.write("f" + std::to_string(i) + ".hrc", text);
  }
  scratch.write("colorset.hrc", "<Prismel><include name=\"f0.hrc\"/><scheme name=\"after\"/></Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  EXPECT_EQ(set.loadWork.filesRead, MaxLoadFiles);
  EXPECT_EQ(set.loadWork.boundHit, 1);
  EXPECT_LT(set.loadWork.elementsRead, 6 * MaxLoadFiles);
  const std::vector<std::string> messages = logMessages(log);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("load stopped in 'f", 0), 0u) << messages[0];
  // What was read before the bound stays; nothing after it is read.
  const std::vector<std::string> names = schemeNames(set);
  EXPECT_EQ(names.size(), 11u);
  EXPECT_EQ(names.front(), "s0");
  for (const std::string& n : names) EXPECT_NE(n, "after");
}

// One file of 5,000 defines included 250 times: few files, too many elements.
TEST(LoadBounds, ManyElementsStopAtTheElementBound) {
  ScratchDir scratch;
  std::string defines;
  for (int i = 0; i < 5000; ++i) defines += "<define name=\"d" + std::to_string(i) + "\" value=\"1\"/>";
  const std::string definesPath = scratch.write("defines.hrc", defines);
  ASSERT_EQ(std::filesystem::file_size(definesPath), defines.size());
  std::string main = "<Prismel>";
  for (int i = 0; i < 250; ++i) main += "<include name=\"defines.hrc\"/>";
  scratch.write("colorset.hrc", main + "</Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  EXPECT_EQ(set.loadWork.elementsRead, MaxLoadElements);
  EXPECT_LT(set.loadWork.filesRead, 250);
  EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("defines.hrc")});
}

// Each load has its own bound: the constructor's, then every loadType.
TEST(LoadBounds, EveryTypeLoadCountsAfresh) {
  ScratchDir scratch;
  scratch.write("a.hrc", "<scheme name=\"a\"/>");
  scratch.write("colorset.hrc",
                "<Prismel><include name=\"a.hrc\"/><type name=\"t\" exts=\"/x/\"><scheme value=\"b\"/>"
                "<load value=\"b.hrc\"/></type></Prismel>");
  scratch.write("b.hrc", "<scheme name=\"b\"/>");
  ColorSet set(scratch.path("colorset.hrc").c_str(), nullptr);
  EXPECT_EQ(set.loadWork.filesRead, 2);
  set.loadType(set.nextType(nullptr));
  EXPECT_EQ(set.loadWork.filesRead, 1);
  EXPECT_EQ(set.loadWork.boundHit, 0);
  EXPECT_NE(set.nextType(nullptr)->scheme, nullptr);
}

std::string repeated(const std::string& piece, long times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(times));
  for (long i = 0; i < times; ++i) out += piece;
  return out;
}

// What the files of one load may hold is bounded in bytes and in markup nodes as well: a file past
// either bound is not read into the set, and the load says so once.
TEST(LoadBounds, BytesAndMarkupNodesAreBounded) {
  struct Case {
    const char* name;
    std::string included;
  };
  const Case cases[] = {
      {"bytes", std::string(static_cast<size_t>(MaxLoadBytes), ' ') + "<scheme name=\"s\"/>"},
      // Two bytes a node: far fewer bytes than the byte bound, more nodes than the node bound.
      {"nodes", repeated("<>", MaxLoadNodes + 1) + "<scheme name=\"s\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    scratch.write("big.hrc", c.included);
    scratch.write("colorset.hrc",
                  "<Prismel><scheme name=\"before\"/><include name=\"big.hrc\"/>"
                  "<scheme name=\"after\"/></Prismel>");
    const std::string log = scratch.path("load.log");
    ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
    ASSERT_EQ(set.isLoaded(), 1);
    EXPECT_EQ(set.loadWork.boundHit, 1);
    EXPECT_LE(set.loadWork.bytesRead, MaxLoadBytes);
    EXPECT_LE(set.loadWork.nodesMade, MaxLoadNodes);
    EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("big.hrc")});
    EXPECT_EQ(schemeNames(set), std::vector<std::string>{"before"});
  }
  // A main file longer than the byte bound is not read at all.
  ScratchDir scratch;
  scratch.write("colorset.hrc", "<Prismel>" + std::string(static_cast<size_t>(MaxLoadBytes), ' ') + "</Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  EXPECT_EQ(set.isLoaded(), 0);
  EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("colorset.hrc")});
}

TEST(LoadBounds, OnlyRegularFilesAreRead) {
  ScratchDir scratch;
  ASSERT_EQ(::mkfifo(scratch.path("fifo.hrc").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", scratch.path("device.hrc"));
  std::filesystem::create_directories(scratch.path("folder.hrc"));
  scratch.write("real.hrc", "<scheme name=\"real\"/>");
  std::filesystem::create_symlink(scratch.path("real.hrc"), scratch.path("link.hrc"));
  scratch.write("colorset.hrc",
                "<Prismel><include name=\"fifo.hrc\"/><include name=\"device.hrc\"/>"
                "<include name=\"folder.hrc\"/><include name=\"link.hrc\"/>"
                "<type name=\"t\" exts=\"/x/\"><scheme value=\"real\"/><load value=\"fifo.hrc\"/></type>"
                "</Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  ASSERT_EQ(set.isLoaded(), 1);
  set.loadType(set.nextType(nullptr));
  EXPECT_EQ(logMessages(log), (std::vector<std::string>{
                                  "cannot include file 'fifo.hrc'",
                                  "cannot include file 'device.hrc'",
                                  "cannot include file 'folder.hrc'",
                                  "cannot include file 'fifo.hrc'",
                              }));
  // A link to a regular file is read like the file.
  EXPECT_EQ(schemeNames(set), std::vector<std::string>{"real"});
  // A main file that is a FIFO leaves the set unloaded at once.
  ColorSet fromFifo(scratch.path("fifo.hrc").c_str(), nullptr);
  EXPECT_EQ(fromFifo.isLoaded(), 0);
}

}  // namespace
