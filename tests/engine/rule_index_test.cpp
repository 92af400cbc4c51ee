// The per-byte rule index must never change which rule wins: whole parses with and without it
// are compared (the pattern analyses it builds on are checked in tests/regexp).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine_harness.h"
#include "prismel/engine/rule_index.h"
#include "prismel/regexp/regexp.h"

using namespace enginetest;

namespace {

std::string treeOf(const prismel::BlockState* node) {
  std::string out;
  for (; node; node = node->nextSibling) {
    out += "[" + std::to_string(node->firstLine) + "-" + std::to_string(node->lastLine);
    if (node->firstChild) out += " " + treeOf(node->firstChild);
    out += "]";
  }
  return out;
}

// Parses the same text and windows with both lookups and requires equal regions and caches.
void expectSameParses(prismel::FileType* type, TextLines* lines, int height) {
  // Both parsers live through all the windows, so later parses start from the block trees earlier
  // ones left. A difference in what was cached shows even when the first window agrees.
  auto plain = makeParser(type, lines);
  plain->setRuleIndexing(0);
  auto indexed = makeParser(type, lines);
  // The order mixes long jumps forward and back with 40 to 35, where windows of 30 lines overlap.
  const int tops[] = {0, 40, 35, 120, 3, 200, 160};
  int lastTop = 0;
  for (int top : tops) {
    const int from = lastTop < top ? lastTop : top;
    lastTop = top;
    plain->parseWindow(from, top, height, height + top - from);
    indexed->parseWindow(from, top, height, height + top - from);
    // Windows may lie partly or wholly behind a short text. Both parsers must agree there too, and
    // the message asks for a line's text only when that line exists.
    for (int l = top; l < top + height; ++l)
      ASSERT_EQ(regionList(*plain->regions, l), regionList(*indexed->regions, l))
          << "line " << l << ": " << (l < lines->size() ? lines->line(l) : "");
    // A fatal failure leaves this helper only; a caller looping over several texts goes on with
    // the next one.
    ASSERT_EQ(treeOf(plain->root.firstChild), treeOf(indexed->root.firstChild)) << "top " << top;
  }
}

TEST(RuleIndex, GivesTheSameParseAsTheFullWalk) {
  prismel::ColorSet set(fixturePath("clike.hrc").c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "clike");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->scheme, nullptr);
  const char* tokens[] = {"int", " ", "x", "=", "==", "(", ")", "{", "}", "[", "]", ";", "/*",
                          "*/", "//", "\"", "\\n", "%5.2f", "%", "'", "12", "0x1F", ".5",
                          "3.0e+2", "<", ">", "`", "R\"ab(", ")ab\"", "#include", "# define",
                          "TODO", "NULL", "True", "xxy", "abc", "qz", "a", "z", "->", "\t",
                          "return", "ifx", "if", "else", "Quil Vantro", "\xa0\xe1", "in",
                          "interface", "s+", "s", "st", "structs", "Nul", "_"};
  const int tokenCount = sizeof tokens / sizeof tokens[0];
  // The engine's sequence is fixed by the standard for a given seed, and taking remainders avoids
  // library-specific distributions, so each run parses the same text.
  std::mt19937 random(12345);
  TextLines lines;
  // The deepest window ends at 200 + 30 = 230, so with 260 lines all the windows lie inside the
  // text.
  for (int i = 0; i < 260; ++i) {
    std::string line;
    const int n = static_cast<int>(random() % 14);
    for (int k = 0; k < n; ++k) line += tokens[random() % tokenCount];
    lines.add(line);
  }
  expectSameParses(type, &lines, 30);
}

// A chain of includes nearly as deep as the stack of pending rules (the colour set's 64 table
// slots keep chains shorter than the stack): the innermost rules are reached, with and without
// the index.
TEST(RuleIndex, DeepIncludesAgreeWithTheFullWalk) {
  const std::string path = ::testing::TempDir() + "engine_deep_includes.hrc";
  {
    // The stream lives in its own block so that it is flushed and closed before the colour set
    // reads the file.
    std::ofstream out(path);
    out << "<Prismel>\n<type name=\"deep\" exts=\"/x/\"><scheme value=\"s59\"/></type>\n";
    for (int k = 0; k < 60; ++k) {
      out << "<scheme name=\"s" << k << "\">";
      if (k > 0) out << "<include scheme=\"s" << k - 1 << "\"/>";
      // The include comes first, so rules run from k0 outwards and k5 is tried before k59. The \B
      // stops k5 from taking the first two columns of k59. Colours are 1 + k % 9: k0 gets 1, k30
      // gets 4 and k59 gets 6.
      out << "<regexp start=\"/(k" << k << ")\\B/\" color0=\"" << 1 + k % 9 << "\"/></scheme>\n";
    }
    out << "</Prismel>\n";
  }
  prismel::ColorSet set(path.c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "deep");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->scheme, nullptr);
  TextLines lines({"k0 k59 k30 k"});
  expectSameParses(type, &lines, 1);
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 1, 1);
  EXPECT_EQ(painted(*parser->regions, 0, 12), "11.666.444..");
  std::remove(path.c_str());
}

}  // namespace

// 1,100 rules included 60 times expand to 66,000 rules, and the scheme's own rule comes after
// them: it is still tried, with and without the index, and the index lists each rule once.
TEST(RuleIndex, IndexesAnExpandedListOfAnySize) {
  const std::string path = ::testing::TempDir() + "engine_wide_includes.hrc";
  {
    std::ofstream out(path);
    out << "<Prismel>\n<type name=\"wide\" exts=\"/x/\"><scheme value=\"top\"/></type>\n";
    out << "<scheme name=\"many\">";
    for (int k = 0; k < 1100; ++k) out << "<regexp start=\"/(r" << k << ")\\B/\" color0=\"2\"/>";
    out << "</scheme>\n<scheme name=\"top\">";
    for (int k = 0; k < 60; ++k) out << "<include scheme=\"many\"/>";
    out << "<regexp start=\"/(last)\\B/\" color0=\"5\"/></scheme>\n</Prismel>\n";
  }
  prismel::ColorSet set(path.c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "wide");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->scheme, nullptr);
  prismel::RuleIndex index(type->scheme);
  EXPECT_EQ(index.complete, 1);
  // 1,100 shared rules plus the last one. Repeats can be dropped because a rule that failed at a
  // column fails there again, while the full count of 66,001 would not fit a 16-bit position.
  EXPECT_EQ(index.ruleCount(), 1101u);
  TextLines lines({"last r7 r1099 q"});
  expectSameParses(type, &lines, 1);
  auto parser = makeParser(type, &lines);
  parser->parseWindow(0, 0, 1, 1);
  EXPECT_EQ(painted(*parser->regions, 0, 15), "5555.22.22222..");
  std::remove(path.c_str());
}

// Line sources may hand every line over in one reused buffer: what the index remembers of a
// line's scans belongs to that line only.
TEST(RuleIndex, RemembersScansOfOneLineOnly) {
  const std::string path = ::testing::TempDir() + "engine_run_memo.hrc";
  {
    std::ofstream out(path);
    out << "<Prismel>\n<type name=\"memo\" exts=\"/x/\"><scheme value=\"s\"/></type>\n"
           "<scheme name=\"s\"><regexp start=\"/\\b([\\w.]+)\\s*=/\" color0=\"3\"/>"
           "<regexp start=\"/(\\[[^\\]]*\\])/\" color0=\"4\"/></scheme>\n</Prismel>\n";
  }
  prismel::ColorSet set(path.c_str(), nullptr);
  prismel::FileType* type = loadedType(set, "memo");
  ASSERT_NE(type, nullptr);
  // All four lines are 15 bytes long and arrive in the same buffer, so neither address nor length
  // tells them apart. Each call overwrites the text handed out before.
  struct Shared {
    std::vector<std::string> lines;
    std::string buffer;
    static int source(void* context, int line, const char** text, int* length) {
      Shared* self = static_cast<Shared*>(context);
      if (line < 0 || line >= static_cast<int>(self->lines.size())) return 0;
      self->buffer.assign(self->lines[line]);
      // Every line fills the buffer to the same 16 bytes, while the length reported below stays
      // the line's own.
      self->buffer.resize(16, ' ');
      *text = self->buffer.data();
      *length = static_cast<int>(self->lines[line].size());
      return 1;
    }
  } shared{{"a.b.c.d.e.f[a [", "a.b=c.d.e.fx[a]", "a.b [ [ [ [ [ ]", "a.a.a.a.a.a.a.a"}, ""};
  auto parse = [&](int indexing) {
    prismel::LineParser parser;
    parser.createRegionTable(4);
    parser.setLineSource(&Shared::source, &shared);
    parser.setRuleIndexing(indexing);
    parser.bindType(type);
    parser.parseWindow(0, 0, 4, 4);
    std::string out;
    for (int l = 0; l < 4; ++l) out += painted(*parser.regions, l, 16) + "|";
    return out;
  };
  const std::string indexed = parse(1);
  EXPECT_EQ(indexed, parse(0));
  EXPECT_EQ(indexed, "................|333.........444.|....44444444444.|................|");
  std::remove(path.c_str());
}

// Reads at most 240 lines, enough for the deepest window at 230. Binary mode keeps a carriage
// return as part of its line. A file that cannot be opened gives no lines, which the caller has to
// check.
TextLines readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  TextLines lines;
  std::string line;
  while (std::getline(in, line) && lines.size() < 240) lines.add(line);
  return lines;
}

// Every shipped type over the repository's own texts of several languages (C, Python, shell, the
// description files, CMake, READMEs), and every language's sample of tests/hrc with the type its
// name chooses: the index and the full walk agree window by window.
TEST(RuleIndex, ShippedTypesAgreeWithTheFullWalk) {
  const std::string root = std::string(TEST_SOURCE_DIR) + "/../../";
  prismel::ColorSet set((std::string(PROJECT_BINARY_DIR) + "/lib/colorset.hrc").c_str(), nullptr);
  ASSERT_TRUE(set.isLoaded());
  const char* texts[] = {"examples/hello.c", "examples/fib.py",  "examples/backup.sh",
                         "hrc/c.hrc",        "hrc/python.hrc",   "hrc/shell.hrc",
                         "hrc/markup.hrc",   "CMakeLists.txt",   "README.md",
                         "prismel/engine/scheme_matching.cpp", "bench/compare-highlighters",
                         "scripts/packages", "CMakePresets.json"};
  int types = 0;
  for (prismel::FileType* t = set.nextType(nullptr); t; t = set.nextType(t)) {
    // Types that do not load or have no scheme are passed over, so the minimum of 10 after the
    // loop keeps the test from passing with nothing compared.
    if (!set.loadType(t) || !t->scheme) continue;
    ++types;
    for (const char* name : texts) {
      TextLines lines = readText(root + name);
      ASSERT_GT(lines.size(), 0) << name;
      SCOPED_TRACE(std::string(t->name ? t->name : "?") + " on " + name);
      expectSameParses(t, &lines, 30);
    }
  }
  EXPECT_GE(types, 10);

  int samples = 0;
  for (const auto& folder : std::filesystem::directory_iterator(root + "tests/hrc")) {
    if (!folder.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      if (file.path().extension() == ".attrs") continue;
      prismel::FileType* chosen = nullptr;
      // The first type in the set's order whose expression matches the bare file name wins; the
      // loop condition stops as soon as one is chosen.
      for (prismel::FileType* t = set.nextType(nullptr); t && !chosen; t = set.nextType(t)) {
        prismel::MatchRecord record;
        if (t->fileNameExpr && t->fileNameExpr->match(name.c_str(), &record)) chosen = t;
      }
      // A sample without a usable type is left out and not counted, so only the minimum below
      // notices when too many drop out.
      if (!chosen || !set.loadType(chosen) || !chosen->scheme) continue;
      ++samples;
      TextLines lines = readText(file.path().string());
      SCOPED_TRACE(std::string(chosen->name ? chosen->name : "?") + " on " + file.path().string());
      expectSameParses(chosen, &lines, 30);
    }
  }
  EXPECT_GE(samples, 10);
}
