// The per-byte rule index must never change which rule wins: its first-byte sets are checked
// against the matcher byte by byte, and whole parses with and without it are compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine_harness.h"
#include "prismel/regexp/pattern_analysis.h"
#include "prismel/engine/rule_index.h"
#include "prismel/regexp/regexp.h"

using namespace enginetest;

namespace {

const char* const Patterns[] = {
    "/abc/",        "/ABC/i",        "/(ab)|(cd)/",    "/ab|cd/",          "/a?b/",
    "/a*?b/",       "/(a|)x/",       "/x{0,2}y/",      "/x{2}y/",          "/(x?){2,3}y/",
    "/x{,2}?y/",    "/[a-c]+d/",     "/[^a]/",         "/\\d+/",           "/\\w+/",
    "/\\s*=/",      "/\\u\\l/",      "/(\\()?=/",      "/(a)?#1b/",        "/(a)?~1b/",
    "/\\y1x/",      "/(a)\\1/",      "/\\mab\\M/",     "/$/",              "//",
    "/\\Bx/",       "/\\cx/",        "/./",            "/(ab)*c/",         "/((a)|(b))+c/",
    "/[\\d\\-]/",   "/\\S/",         "/\\W/",          "/\\D/",            "/^\\s*#/",
    "/\\b(\\d+)/",  "/(a+)+b/",      "/a+?b/",         "/(x)?!y/",         "/a**b/",
    "/\\x80/i",     "/a|b|c/",       "/(a|b)*?c/",     "/x{3,}?y/",        "/x{1,}y/",
    "/\\u\\l/i",     "/[a]b/i",       "/\\w\\d/i",      "/\\xa0/i",          "/\\xf1/i",
};

const char* const Suffixes[] = {"", "a", "b", "c", "x", "y", "ab", "bc", "cd", "(", "d", "=",
                                " =", "1", "xy", "xxy", "aab", "bb", "ab#"};

std::string describe(const prismel::ByteSet& s) {
  std::string out;
  for (unsigned b = 0; b < 256; ++b)
    if (s.has(b)) out += static_cast<char>(b);
  return out;
}

// A byte outside the set never starts an anchored match, at column 0 or after another byte.
TEST(FirstBytes, NoMatchStartsOutsideTheSet) {
  int matchesSeen = 0;
  for (const char* pattern : Patterns) {
    prismel::Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    re.setAnchored(1);
    prismel::ByteSet set;
    prismel::anchoredStartBytes(re, &set);
    prismel::MatchRecord record;
    for (unsigned b = 0; b < 256; ++b) {
      for (const char* suffix : Suffixes) {
        for (const char* prefix : {"", "a", " "}) {
          std::string text = std::string(prefix) + static_cast<char>(b) + suffix;
          const char* start = text.data();
          const char* at = start + std::strlen(prefix);
          if (re.matchFrom(at, start, start + text.size(), &record, -1)) {
            ++matchesSeen;
            ASSERT_TRUE(set.has(b)) << pattern << " matches at byte " << b << " of '" << text << "'";
          }
        }
      }
    }
  }
  EXPECT_GT(matchesSeen, 1000);
}

TEST(FirstBytes, SetsAreTightForPlainStarts) {
  struct Case {
    const char* pattern;
    const char* bytes;  // null: every byte
  } cases[] = {
      {"/abc/", "a"},          {"/ABC/i", "Aa"},          {"/\\bfoo/", "f"},
      {"/a?b/", "ab"},         {"/(ab)|(cd)/", "ac"},     {"/\\d+x/", "0123456789"},
      {"/[a-c]+d/", "abc"},    {"/^\\s*#/", "\t #"},      {"/(a|)x/", "ax"},
      {"/x*/", nullptr},       {"/(\\()?=/", nullptr},    {"/\\y1x/", nullptr},
  };
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    re.setAnchored(1);
    prismel::ByteSet set;
    prismel::anchoredStartBytes(re, &set);
    if (c.bytes) {
      EXPECT_EQ(describe(set), c.bytes) << c.pattern;
    } else {
      EXPECT_EQ(describe(set).size(), 256u) << c.pattern;
    }
  }
  prismel::Regexp broken("/(a/");
  prismel::ByteSet set;
  prismel::anchoredStartBytes(broken, &set);
  EXPECT_TRUE(set.empty());
}

// Calls check(text, column) for every column of every text of 1 to maxLength bytes of the
// alphabet where the anchored pattern matches; returns how many there were. check returns false
// to stop.
template <typename Check>
int forEveryMatch(prismel::Regexp& re, const char* alphabet, int maxLength, Check check) {
  const int letters = static_cast<int>(std::strlen(alphabet));
  prismel::MatchRecord record;
  int matches = 0;
  for (int length = 1; length <= maxLength; ++length) {
    int total = 1;
    for (int i = 0; i < length; ++i) total *= letters;
    for (int code = 0; code < total; ++code) {
      std::string text;
      for (int i = 0, k = code; i < length; ++i, k /= letters) text += alphabet[k % letters];
      for (int column = 0; column < length; ++column) {
        if (!re.matchFrom(text.data() + column, text.data(), text.data() + length, &record, -1))
          continue;
        ++matches;
        if (!check(text, column)) return matches;
      }
    }
  }
  return matches;
}

// The skip-then-need test never rules out a column where the pattern matches: every text of up to
// four bytes from a small alphabet, at every column.
TEST(FirstBytes, SkipThenNeedKeepsEveryMatch) {
  const char* patterns[] = {"/^\\s*#/", "/\\s*=/", "/x*y/",    "/[ab]+c/", "/ *?z/",
                            "/\\d*\\./", "/a*b|c/", "/\\s+\\w/", "/\\b\\s*(#)/", "/A*b/i",
                            "/\\b([ab.]+)\\s*=/", "/(x+)y/", "/((\\s*))#/", "/(x*)(y)?b/",
                            "/\\b((a+))/",
                            // Repetitions of groups, and items of the same bytes after them.
                            "/((a|ab)*c)/", "/((x*)*y)/", "/(a?(a?)?)*b/", "/x*x*x+y/",
                            "/([xy]|yx)*?a/", "/((\\s?\\w)*=)/",
                            // A run that must reach the end of the text.
                            "/((\\w+\\s?)*$)/", "/(a|b)*$/"};
  int filtered = 0, matches = 0;
  for (const char* pattern : patterns) {
    prismel::Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    re.setAnchored(1);
    prismel::ByteSet skip, need;
    int atEnd = 0;
    if (!prismel::skipThenNeed(re, &skip, &need, &atEnd)) continue;
    ++filtered;
    bool kept = true;
    matches += forEveryMatch(re, " \t#=xyabc1.zA", 4, [&](const std::string& text, int column) {
      const int length = static_cast<int>(text.size());
      int q = column;
      while (q < length && skip.has(static_cast<unsigned char>(text[q]))) ++q;
      kept = q < length ? need.has(static_cast<unsigned char>(text[q])) : atEnd != 0;
      EXPECT_TRUE(kept) << pattern << " matches '" << text << "' at " << column;
      return kept;
    });
    ASSERT_TRUE(kept);
  }
  EXPECT_GE(filtered, 19);
  EXPECT_GT(matches, 1000);
}

// The prefix-then-run test never rules out a column where the pattern matches: every text of up
// to five bytes from a small alphabet, at every column.
TEST(FirstBytes, PrefixThenRunKeepsEveryMatch) {
  struct Case {
    const char* pattern;
    int applies;
    int offset;
  } cases[] = {
      {"/\\b(ab)\\M\\s[^=]*:/", 1, 3}, {"/a\\s[^=]*:/", 1, 2}, {"/(ab)x*y/", 1, 2},
      {"/ab*b/", 1, 1},                  {"/a[xy]+?y/", 1, 1},   {"/(a(b))c*[cd]/", 1, 2},
      {"/\\ba.*=/", 1, 1},             {"/(x)?#1a[^a]*a/", 1, 1}, {"/[ab]*:/", 1, 0},
      {"/a(b)?c*d/", 0, 0},              {"/ab/", 0, 0},          {"/ax*/", 0, 0},
      {"/a\\1x*y/", 0, 0},
  };
  int matches = 0;
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern;
    re.setAnchored(1);
    int offset = -1;
    prismel::ByteSet run, need;
    const int applies = prismel::prefixThenRun(re, &offset, &run, &need);
    ASSERT_EQ(applies, c.applies) << c.pattern;
    if (!applies) continue;
    EXPECT_EQ(offset, c.offset) << c.pattern;
    bool kept = true;
    matches += forEveryMatch(re, " ab=:xycd", 5, [&](const std::string& text, int column) {
      const int length = static_cast<int>(text.size());
      const int p = column + offset;
      int e = p;
      while (e < length && run.has(static_cast<unsigned char>(text[e]))) ++e;
      int q = p;
      while (q < length && !need.has(static_cast<unsigned char>(text[q]))) ++q;
      kept = p <= length && q <= e && q < length;
      EXPECT_TRUE(kept) << c.pattern << " matches '" << text << "' at " << column;
      return kept;
    });
    ASSERT_TRUE(kept);
  }
  EXPECT_GT(matches, 5000);
}

// End patterns searched as plain text: only those whose search the text alone decides.
TEST(FirstBytes, PlainTextEndsAreRecognised) {
  struct Case {
    const char* pattern;
    const char* text;  // null: not plain text
    int groupOne, orLineEnd;
  } cases[] = {
      {"/\\*\\//", "*/", 0, 0}, {"/(\\)\\))/", "))", 1, 0}, {"/\"|$/", "\"", 0, 1},
      {"/\"\"\"/", "\"\"\"", 0, 0}, {"/ab/i", nullptr, 0, 0}, {"/(a)(b)/", nullptr, 0, 0},
      {"/a|b/", nullptr, 0, 0},   {"/ab|$/", nullptr, 0, 0}, {"/\"|$x/", nullptr, 0, 0},
      {"/(\"|$)/", nullptr, 0, 0}, {"/a./", nullptr, 0, 0},  {"/$/", nullptr, 0, 0},
      {"//", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern;
    std::string text;
    int groupOne = -1, orLineEnd = -1;
    const int plain = prismel::literalText(re, &text, &groupOne, &orLineEnd);
    if (!c.text) {
      EXPECT_EQ(plain, 0) << c.pattern;
      continue;
    }
    ASSERT_EQ(plain, 1) << c.pattern;
    EXPECT_EQ(text, c.text) << c.pattern;
    EXPECT_EQ(groupOne, c.groupOne) << c.pattern;
    EXPECT_EQ(orLineEnd, c.orLineEnd) << c.pattern;
  }
}

TEST(FirstBytes, SearchMaySkipOnlyWhenTheFirstItemConsumes) {
  struct Case {
    const char* pattern;
    const char* bytes;  // null: no skipping
    int atEnd;
  } cases[] = {
      {"/\\*\\//", "*", 0}, {"/(ab)/", "a", 0},   {"/x+y/", "x", 0},    {"/\"|$/", "\"", 1},
      {"/$/", "", 1},         {"/a|b|c/", "abc", 0}, {"/a|b*/", nullptr, 0}, {"/\\bx/", nullptr, 0},
      {"/x*y/", nullptr, 0},  {"/\\mx/", nullptr, 0}, {"/(a)|b/", nullptr, 0},
      {"/\\\\?~1$/", "", 1}, {"/x?!y/", "y", 0},       {"/(\\\\)?~1$/", nullptr, 0},
      {"/(\\mx)?=y/", nullptr, 0},
  };
  for (const Case& c : cases) {
    prismel::Regexp re(c.pattern);
    prismel::ByteSet set;
    int atEnd = -1;
    const int usable = prismel::searchStartBytes(re, &set, &atEnd);
    if (c.bytes) {
      ASSERT_EQ(usable, 1) << c.pattern;
      EXPECT_EQ(describe(set), c.bytes) << c.pattern;
      EXPECT_EQ(atEnd, c.atEnd) << c.pattern;
    } else {
      EXPECT_EQ(usable, 0) << c.pattern;
    }
  }
}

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
  auto plain = makeParser(type, lines);
  plain->setRuleIndexing(0);
  auto indexed = makeParser(type, lines);
  const int tops[] = {0, 40, 35, 120, 3, 200, 160};
  int lastTop = 0;
  for (int top : tops) {
    const int from = lastTop < top ? lastTop : top;
    lastTop = top;
    plain->parseWindow(from, top, height, height + top - from);
    indexed->parseWindow(from, top, height, height + top - from);
    for (int l = top; l < top + height; ++l)
      ASSERT_EQ(regionList(*plain->regions, l), regionList(*indexed->regions, l))
          << "line " << l << ": " << (l < lines->size() ? lines->line(l) : "");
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
  std::mt19937 random(12345);
  TextLines lines;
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
    std::ofstream out(path);
    out << "<Prismel>\n<type name=\"deep\" exts=\"/x/\"><scheme value=\"s59\"/></type>\n";
    for (int k = 0; k < 60; ++k) {
      out << "<scheme name=\"s" << k << "\">";
      if (k > 0) out << "<include scheme=\"s" << k - 1 << "\"/>";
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
  struct Shared {
    std::vector<std::string> lines;
    std::string buffer;
    static int source(void* context, int line, const char** text, int* length) {
      Shared* self = static_cast<Shared*>(context);
      if (line < 0 || line >= static_cast<int>(self->lines.size())) return 0;
      self->buffer.assign(self->lines[line]);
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
                         "prismel/engine/rule_matching.cpp", "bench/compare-highlighters",
                         "scripts/packages", "CMakePresets.json"};
  int types = 0;
  for (prismel::FileType* t = set.nextType(nullptr); t; t = set.nextType(t)) {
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
      for (prismel::FileType* t = set.nextType(nullptr); t && !chosen; t = set.nextType(t)) {
        prismel::MatchRecord record;
        if (t->fileNameExpr && t->fileNameExpr->match(name.c_str(), &record)) chosen = t;
      }
      if (!chosen || !set.loadType(chosen) || !chosen->scheme) continue;
      ++samples;
      TextLines lines = readText(file.path().string());
      SCOPED_TRACE(std::string(chosen->name ? chosen->name : "?") + " on " + file.path().string());
      expectSameParses(chosen, &lines, 30);
    }
  }
  EXPECT_GE(samples, 10);
}
