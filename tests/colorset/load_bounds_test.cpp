// The work of one load is bounded: includes that fan out stop at MaxLoadFiles files or
// MaxSetElements elements with one message, and only regular files are read (a FIFO would block
// the load for good, a device may never end).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/regexp/heap_block.h"
#include "prismel/regexp/regexp.h"
#include "scheme_names.h"
#include "scratch_dir.h"

using namespace prismel;
using namespace colorset_test;

namespace {

std::string boundMessage(const std::string& file) {
  return "load stopped in '" + file + "': a load reads at most " + std::to_string(MaxLoadFiles) +
         " files, a colour set at most " + std::to_string(MaxSetBytes >> 20) + " MB of files, " +
         std::to_string(MaxSetNodes) + " markup nodes and " + std::to_string(MaxSetElements) +
         " elements, and keeps at most " + std::to_string(MaxSetHeldBytes >> 20) +
         " MB of schemes and patterns";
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
  EXPECT_EQ(set.loadWork.elementsRead, MaxSetElements);
  EXPECT_LT(set.loadWork.filesRead, 250);
  EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("defines.hrc")});
}

// Files are counted per load; bytes, nodes and elements add up over the constructor's load and
// every loadType.
TEST(LoadBounds, FilesCountPerLoadTheRestAddsUp) {
  ScratchDir scratch;
  scratch.write("a.hrc", "<scheme name=\"a\"/>");
  scratch.write("colorset.hrc",
                "<Prismel><include name=\"a.hrc\"/><type name=\"t\" exts=\"/x/\"><scheme value=\"b\"/>"
                "<load value=\"b.hrc\"/></type></Prismel>");
  const std::string loaded = scratch.write("b.hrc", "<scheme name=\"b\"/>");
  ColorSet set(scratch.path("colorset.hrc").c_str(), nullptr);
  EXPECT_EQ(set.loadWork.filesRead, 2);
  const LoadWork before = set.loadWork;
  set.loadType(set.nextType(nullptr));
  EXPECT_EQ(set.loadWork.filesRead, 1);
  EXPECT_EQ(set.loadWork.boundHit, 0);
  EXPECT_EQ(set.loadWork.bytesRead,
            before.bytesRead + static_cast<long>(std::filesystem::file_size(loaded)));
  EXPECT_EQ(set.loadWork.elementsRead, before.elementsRead + 1);
  EXPECT_GT(set.loadWork.nodesMade, before.nodesMade);
  EXPECT_GT(set.loadWork.heldBytes, before.heldBytes);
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
      {"bytes", std::string(static_cast<size_t>(MaxSetBytes), ' ') + "<scheme name=\"s\"/>"},
      // Two bytes a node: far fewer bytes than the byte bound, more nodes than the node bound.
      {"nodes", repeated("<>", MaxSetNodes + 1) + "<scheme name=\"s\"/>"},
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
    EXPECT_LE(set.loadWork.bytesRead, MaxSetBytes);
    EXPECT_LE(set.loadWork.nodesMade, MaxSetNodes);
    EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("big.hrc")});
    EXPECT_EQ(schemeNames(set), std::vector<std::string>{"before"});
  }
  // A main file longer than the byte bound is not read at all.
  ScratchDir scratch;
  scratch.write("colorset.hrc", "<Prismel>" + std::string(static_cast<size_t>(MaxSetBytes), ' ') + "</Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  EXPECT_EQ(set.isLoaded(), 0);
  EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("colorset.hrc")});
}

// A pattern of 32,000 bytes compiles to two megabytes: what the set keeps of its patterns is bounded
// over all its loads. The rule whose patterns would pass the bound is dropped with one message,
// every rule before it stays, and the load reads nothing more.
std::string longRule(int color) {
  return "<regexp start=\"/" + std::string(32000, 'a') + "/\" color0=\"" + std::to_string(color) +
         "\"/>\n";
}

long longRuleBytes() {
  const Regexp compiled(("/" + std::string(32000, 'a') + "/").c_str());
  return compiled.compiledBytes() + heapBlockBytes(sizeof(SchemeRule));
}

int ruleCount(const Scheme* scheme) {
  int count = 0;
  for (const SchemeRule* rule = scheme->rules; rule->kind != RuleNone; rule = rule->next) ++count;
  return count;
}

TEST(LoadBounds, CompiledPatternsAreBoundedOverTheWholeSet) {
  const long perRule = longRuleBytes();
  // At least a megabyte a rule, so a few dozen of them pass the bound.
  ASSERT_GT(perRule, 1L << 20);
  const int rulesThatFit = static_cast<int>(MaxSetHeldBytes / perRule);
  ASSERT_LT(rulesThatFit, 200);
  // Three types, each loading a file of rulesThatFit / 2 + 1 long rules: within each load's own
  // bytes and elements, over the set's bound at the second type.
  ScratchDir scratch;
  std::string main = "<Prismel>";
  for (int t = 0; t < 3; ++t) {
    const std::string name = "t" + std::to_string(t);
    std::string rules = "<scheme name=\"" + name + "\">";
    for (int r = 0; r < rulesThatFit / 2 + 1; ++r) rules += longRule(r % 8);
    scratch.write(name + ".hrc", rules + "</scheme><scheme name=\"" + name + "after\"/>");
    main += "<type name=\"" + name + "\" exts=\"/\\." + name + "$/\"><scheme value=\"" + name +
            "\"/><load value=\"" + name + ".hrc\"/></type>";
  }
  scratch.write("colorset.hrc", main + "</Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  for (FileType* type = set.nextType(nullptr); type != nullptr; type = set.nextType(type)) {
    set.loadType(type);
    EXPECT_LE(set.loadWork.heldBytes, MaxSetHeldBytes);
  }
  EXPECT_EQ(logMessages(log),
            (std::vector<std::string>{boundMessage("t1.hrc"), boundMessage("t2.hrc")}));
  // The first type's file whole; of the second's, the rules that fit; of the third's, its scheme
  // alone (it still fits), without a rule.
  EXPECT_EQ(schemeNames(set), (std::vector<std::string>{"t0", "t0after", "t1", "t2"}));
  const Scheme* schemes = set.schemes;
  EXPECT_EQ(ruleCount(schemes), rulesThatFit / 2 + 1);
  const int secondRules = ruleCount(schemes->next->next);
  EXPECT_GT(secondRules, 0);
  EXPECT_EQ(ruleCount(schemes->next->next->next), 0);
  // Nothing was dropped that would have fitted.
  EXPECT_GT(set.loadWork.heldBytes + perRule, MaxSetHeldBytes);
  EXPECT_GE(ruleCount(schemes) + secondRules, rulesThatFit - 1);
}

// Empty schemes cost kilobytes each (their keyword tables): they count against the same bound.
TEST(LoadBounds, SchemesAreBoundedByWhatTheyKeep) {
  ScratchDir scratch;
  const long perScheme = heapBlockBytes(sizeof(Scheme)) + 2 * heapBlockBytes(sizeof(KeywordTable));
  const long schemes = MaxSetHeldBytes / perScheme + 10;
  ASSERT_LT(schemes, MaxSetElements);
  std::string body;
  for (long i = 0; i < schemes; ++i) body += "<scheme name=\"s" + std::to_string(i) + "\"/>";
  scratch.write("body.hrc", body);
  scratch.write("colorset.hrc", "<Prismel><include name=\"body.hrc\"/></Prismel>");
  const std::string log = scratch.path("load.log");
  ColorSet set(scratch.path("colorset.hrc").c_str(), log.c_str());
  EXPECT_EQ(logMessages(log), std::vector<std::string>{boundMessage("body.hrc")});
  EXPECT_LE(set.loadWork.heldBytes, MaxSetHeldBytes);
  const size_t kept = schemeNames(set).size();
  EXPECT_LT(kept, static_cast<size_t>(schemes));
  EXPECT_GT(kept, static_cast<size_t>(MaxSetHeldBytes / perScheme / 2));
}

// The shipped colour set, every type loaded, uses a small share of each bound: room for many more
// languages, and no shipped language near a limit that would cut it short.
TEST(LoadBounds, ShippedSetStaysFarInsideEveryBound) {
  ColorSet set((std::string(PROJECT_BINARY_DIR) + "/lib/colorset.hrc").c_str(), nullptr);
  ASSERT_EQ(set.isLoaded(), 1);
  int32_t mostFiles = set.loadWork.filesRead;
  int types = 0;
  for (FileType* type = set.nextType(nullptr); type != nullptr; type = set.nextType(type)) {
    set.loadType(type);
    EXPECT_EQ(set.loadWork.boundHit, 0) << type->description;
    if (set.loadWork.filesRead > mostFiles) mostFiles = set.loadWork.filesRead;
    ++types;
  }
  EXPECT_GT(types, 100);
  EXPECT_LT(mostFiles, MaxLoadFiles / 4);
  EXPECT_LT(set.loadWork.bytesRead, MaxSetBytes / 8);
  EXPECT_LT(set.loadWork.nodesMade, MaxSetNodes / 8);
  EXPECT_LT(set.loadWork.elementsRead, MaxSetElements / 8);
  EXPECT_LT(set.loadWork.heldBytes, MaxSetHeldBytes / 8);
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
