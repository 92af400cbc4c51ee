// The pattern compiler: what compiles, the tree each construct becomes, class bitmaps, brace
// bounds, group numbering, the first-element hint and the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "prismel/regexp/regexp.h"
#include "prismel/regexp/tree_builder.h"
#include "tree_dump.h"

using namespace prismel;

namespace {

// Each test compiles a pattern into a Regexp and reads the result straight from its fields rather
// than judging it by what it matches. Two tables drive the parameterized suites: one compares the
// whole tree, flattened to text by dumpTree, the other the bitmap of a single class. The remaining
// tests check refusal and reuse of an object, then walk the node lists for numbers and parents,
// and finish with the start hint and the depth limit. Validity is asserted before a tree that
// ought to exist is walked in the table tests.
struct ShapeCase {
  const char* pattern;
  // Items are separated by spaces, an operator stands before its bracketed operand and a group
  // shows its number. For example "/(ab)|(cd)/" gives "|[(1: a b)] (2: c d)": the bar holds group
  // 1 alone, and group 2 is its next sibling. An empty list prints as "e", and blanks and control
  // bytes as hex, such as <20>.
  const char* tree;
};

class CompileShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(CompileShape, BuildsTree) {
  Regexp re(GetParam().pattern);
  ASSERT_TRUE(re.isValid()) << GetParam().pattern;
  EXPECT_EQ(dumpTree(re), GetParam().tree) << GetParam().pattern;
}

// Two literals are joined where a pattern ends in two question marks and a slash, because older
// C++ standards read those three characters as a trigraph for a backslash. In the brace rows, 300
// becomes 300 - 256 = 44. A class is dumped in byte order, not in the order written, so "[(.*{]"
// comes back as "[(*.{]".
INSTANTIATE_TEST_SUITE_P(
    Dialect, CompileShape,
    testing::Values(
        ShapeCase{"//", "e"},
        ShapeCase{"/abc/", "a b c"},
        // Every postfix operator, alternation included, takes the single item before it.
        ShapeCase{"/ab|cd/", "a |[b] c d"},
        ShapeCase{"/a|b|c/", "|[a] |[b] c"},
        ShapeCase{"/(ab)|(cd)/", "|[(1: a b)] (2: c d)"},
        ShapeCase{"/a**/", "*[*[a]]"},
        ShapeCase{"/a+?b*?c?" "?/", "+?[a] *?[b] ??[c]"},
        ShapeCase{"/a?=b?!/", "?=[a] ?![b]"},
        ShapeCase{"/(ab)?#2c/", "?#2[(1: a b)] c"},
        ShapeCase{"/x?~1a/", "?~1[x] a"},
        ShapeCase{"/a?#x/", "?[a] # x"},  // no digit: "?" and "#" are read apart
        ShapeCase{"/(a)((b)c)()/", "(1: a) (2: (3: b) c) (4: e)"},
        // Delimiters and options.
        ShapeCase{"/a/b/", "a / b"},
        ShapeCase{"/a/g", "a"},
        ShapeCase{"/a b/x", "a b"},
        ShapeCase{"/a\\ b/x", "a <20> b"},
        ShapeCase{"/a\tb/x", "a <09> b"},
        // Escapes.
        ShapeCase{"/\\x41\\x6a/", "A j"},
        ShapeCase{"/\\xZ1/", "x Z 1"},
        ShapeCase{"/\\x4/", "x 4"},
        ShapeCase{"/\\t\\n\\r/", "<09> <0A> <0D>"},
        ShapeCase{"/\\d\\D\\w\\W\\s\\S\\u\\l/", "\\d \\D \\w \\W \\s \\S \\u \\l"},
        ShapeCase{"/\\b\\B\\c\\m\\M/", "\\b \\B \\c \\m \\M"},
        ShapeCase{"/\\12/", "\\12"},
        ShapeCase{"/\\1a/", "\\1 a"},
        ShapeCase{"/\\19\\20/", "\\19 \\2 0"},
        ShapeCase{"/\\y1\\y15/", "\\y1 \\y15"},
        ShapeCase{"/\\ya/", "y a"},
        ShapeCase{"/\\.\\*\\(/", ". * ("},
        ShapeCase{"/a\\/", "a /"},  // a backslash that ends the body escapes the delimiter
        ShapeCase{"/.^$/", "<any> <start> <end>"},
        // Braces: bounds modulo 256, a non-digit reads as 255.
        ShapeCase{"/x{2,3}/", "{2,3}[x]"},
        ShapeCase{"/x{,2}/", "{0,2}[x]"},
        ShapeCase{"/x{2,}/", "{2,}[x]"},
        ShapeCase{"/x{}/", "{0,0}[x]"},
        ShapeCase{"/x{3}/", "{3,3}[x]"},
        ShapeCase{"/x{300}/", "{44,44}[x]"},
        ShapeCase{"/x{a}/", "{255,255}[x]"},
        ShapeCase{"/x{1,2,3}/", "{255,3}[x]"},
        ShapeCase{"/x{2}?y{1,}?/", "{2,2}?[x] {1,}?[y]"},
        ShapeCase{"/x{1,2}*/", "*[{1,2}[x]]"},
        // Inside a class only "]" and "-" are special.
        ShapeCase{"/[(.*{]/", "[(*.{]"},
        ShapeCase{"/[^a]b/", "[^a] b"}));

struct ClassCase {
  const char* pattern;
  // Members are listed in ascending byte order, so "[.^$x]" is expected as "$.^x".
  const char* members;
};

class CompileClass : public testing::TestWithParam<ClassCase> {};

TEST_P(CompileClass, SetsBitmap) {
  Regexp re(GetParam().pattern);
  ASSERT_TRUE(re.isValid()) << GetParam().pattern;
  // The root is a group, so its value.node is the first item of the pattern, here the class
  // itself.
  const RegexpNode* node = re.root->value.node;
  ASSERT_TRUE(node->kind == NodeClass || node->kind == NodeNotClass);
  // The bitmap holds the bytes as listed even for a negated class; the negation lives in the node
  // kind. That is why "[^]" expects no members, just like "[]".
  EXPECT_EQ(classMembers(node->value.bitmap), GetParam().members) << GetParam().pattern;
}

// The dash rows pin down results that are easy to change by accident: a reversed range keeps only
// its right end, a trailing dash loses the byte before it too, and "a-c-e" covers everything from
// a to e. Escapes that stand for no set of bytes add nothing.
INSTANTIATE_TEST_SUITE_P(
    Dialect, CompileClass,
    testing::Values(ClassCase{"/[a-c]/", "abc"},
                    ClassCase{"/[c-a]/", "a"},
                    ClassCase{"/[-a]/", "a"},
                    ClassCase{"/[a-]/", ""},
                    ClassCase{"/[\\-a]/", "-a"},
                    ClassCase{"/[]/", ""},
                    ClassCase{"/[^]/", ""},
                    ClassCase{"/[a-c-e]/", "abcde"},
                    ClassCase{"/[\\d]/", "0123456789"},
                    ClassCase{"/[\\s]/", "<20>"},  // the space only, unlike the element
                    ClassCase{"/[\\b\\m\\u\\1]/", ""},
                    ClassCase{"/[.^$x]/", "$.^x"},
                    ClassCase{"/[\\x41-\\x43]/", "ABC"},
                    ClassCase{"/[\\]]/", "]"}));

TEST(CompileClass, CategoriesFollowCodePage866) {
  Regexp word("/[\\w]/");
  ASSERT_TRUE(word.isValid());
  // This pointer comes from the tree of word and is read again in the last loop, so word has to
  // stay alive until then.
  const unsigned char* bits = word.root->value.node->value.bitmap;
  for (int v = 0; v < 256; ++v) {
    // In code page 866 the Cyrillic letters lie in two blocks, split by the box-drawing characters
    // at 0xB0 to 0xDF.
    const bool expected = (v >= '0' && v <= '9') || (v >= 'A' && v <= 'Z') || v == '_' ||
                          (v >= 'a' && v <= 'z') || (v >= 0x80 && v <= 0xAF) ||
                          (v >= 0xE0 && v <= 0xF1);
    // Byte v is bit v % 8 of bitmap byte v / 8: 'A' is 65, so it is bit 1 of byte 8.
    EXPECT_EQ(((bits[v / 8] >> (v % 8)) & 1) != 0, expected) << v;
  }
  Regexp notWord("/[\\W]/");
  const unsigned char* inverse = notWord.root->value.node->value.bitmap;
  // The operator ~ widens its operand to int, so without the cast the complement of 0x00 would be
  // -1 and never equal the stored 255.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(inverse[i], static_cast<unsigned char>(~bits[i]));
}

TEST(CompileFailure, RejectsMalformedPatterns) {
  // The list mixes missing delimiters, unbalanced or unclosed brackets, brackets inside an open
  // brace, and operators with no item before them. "(?=a)" belongs to the last kind, since this
  // dialect writes look-ahead after its operand.
  const char* const bad[] = {
      "",         "abc",       "/abc",     "/a]/",     "/a{1(/",   "/a{[b]}/", "/a{[^b]}/",
      "/a{{}}/",  "/a{]}/",    "/a)/",     "/a{)}/",   "/a}/",     "/a}?/",    "/[a/",
      "/(a/",     "/a{2/",     "/*a/",     "/(?=a)/",  "/(?:a)/",  "/{2}/",    "/|a/",
      "/(|a)/",   "/a(*)/",    "/((a)/",   "/[^a/",    "/?#1/",    "/+/",
  };
  for (const char* pattern : bad) {
    Regexp re(pattern);
    EXPECT_FALSE(re.isValid()) << pattern;
    EXPECT_EQ(re.failed, 1) << pattern;
    MatchRecord m{};
    // 77 is an arbitrary marker that shows whether match() wrote to the record.
    m.count = 77;
    EXPECT_EQ(re.match("abc", &m), 0) << pattern;
    EXPECT_EQ(m.count, 77) << pattern;  // a failed expression leaves the record alone
  }
}

// One object goes through all the steps in order, so each compile must clear what the previous one
// left, whether that succeeded or failed.
TEST(CompileFailure, NullPatternAndRecompilation) {
  Regexp re;
  EXPECT_FALSE(re.isValid());
  EXPECT_EQ(re.root, nullptr);
  EXPECT_EQ(re.compile(nullptr), 0);
  EXPECT_EQ(re.compile("/(a)(b)/i"), 1);
  // The whole pattern counts as group 0, so two pairs of parentheses give 3.
  EXPECT_EQ(re.groupCount, 3);
  EXPECT_EQ(re.ignoreCase, 1);
  EXPECT_EQ(re.compile("/(a/"), 0);
  EXPECT_FALSE(re.isValid());
  EXPECT_EQ(re.compile("/b/"), 1);  // options and groups of the earlier pattern are gone
  EXPECT_EQ(re.ignoreCase, 0);
  EXPECT_EQ(re.groupCount, 1);
  MatchRecord m;
  EXPECT_EQ(re.match("ab", &m), 1);
  EXPECT_EQ(m.starts[0], 1);
}

TEST(CompileGroups, NumbersAndCount) {
  Regexp re("/(a)(b)/");
  EXPECT_EQ(re.groupCount, 3);
  EXPECT_EQ(Regexp("/abc/").groupCount, 1);
  // Groups after the sixteenth all share number 16, which records nothing.
  std::string many = "/";
  // Twenty groups pass the cap: the first fifteen get 1 to 15 and the last five all get 16.
  for (int i = 0; i < 20; ++i) many += "(x)";
  many += "/";
  Regexp crowded(many.c_str());
  ASSERT_TRUE(crowded.isValid());
  EXPECT_EQ(crowded.groupCount, 16);
  int expected = 1;
  for (const RegexpNode* n = crowded.root->value.node; n; n = n->next) {
    EXPECT_EQ(n->number, expected < 16 ? expected : 16);
    ++expected;
  }
}

// Every node's parent is the group or operator holding its list; the top list has none.
void expectParents(const RegexpNode* list, const RegexpNode* parent) {
  for (const RegexpNode* n = list; n; n = n->next) {
    EXPECT_EQ(n->parent, parent);
    if (n->kind == NodeGroup) expectParents(n->value.node, n);
    if (isOperatorKind(n->kind)) {
      // A failed ASSERT returns from this call, so the next line never dereferences a null
      // operand.
      ASSERT_NE(n->value.node, nullptr);
      EXPECT_EQ(n->value.node->next, nullptr);
      expectParents(n->value.node, n);
    }
  }
}

TEST(CompileTree, ParentsAndOperands) {
  for (const char* pattern : {"/a(b|c)*d/", "/((x)+?y){2,3}|z/", "/(a)?=[b]?#1\\y1/"}) {
    Regexp re(pattern);
    ASSERT_TRUE(re.isValid()) << pattern;
    EXPECT_EQ(re.root->kind, NodeGroup);
    EXPECT_EQ(re.root->number, 0);
    // The token list must be gone once the tree is complete.
    EXPECT_EQ(re.tokens, nullptr);
    expectParents(re.root->value.node, nullptr);
  }
}

// The hint is the one element a match has to begin with, looked up through groups and "+". It is 0
// when the start is optional, has alternatives, or is a class, category or look-ahead. A leading
// \x00 also gives 0, and under "i" the letter stays as written.
TEST(CompileHint, FirstElement) {
  const struct {
    const char* pattern;
    int hint;
  } cases[] = {
      {"/abc/", 'a'},        {"/(a)+b/", 'a'},     {"/((x+?))/", 'x'},
      {"/^x/", ElementTextStart}, {"/\\bif/", ElementWordStart}, {"/a*b/", 0},
      {"/.a/", 0},           {"/a|b/", 0},         {"/[a]/", 0},
      {"/\\x00a/", 0},       {"/\\da/", 0},        {"/(a)?=/", 0},
      {"/Ab/i", 'A'},
  };
  for (const auto& c : cases) {
    Regexp re(c.pattern);
    ASSERT_TRUE(re.isValid()) << c.pattern;
    EXPECT_EQ(re.firstHint, c.hint) << c.pattern;
  }
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CompileNesting, DeepPatternsAreRefused) {
  // The root's list is one level down, so kMaxPatternNesting - 1 groups fit.
  const int fits = kMaxPatternNesting - 1;
  const std::string groups = "/" + repeated("(", fits) + "a" + repeated(")", fits) + "/";
  EXPECT_TRUE(Regexp(groups.c_str()).isValid());
  const std::string tooDeep = "/" + repeated("(", fits + 1) + "a" + repeated(")", fits + 1) + "/";
  EXPECT_FALSE(Regexp(tooDeep.c_str()).isValid());

  // A chain of stars gets one level less than groups do: fits - 1 stars compile, while fits of
  // them are refused.
  const std::string stars = "/a" + repeated("*", fits - 1) + "/";
  EXPECT_TRUE(Regexp(stars.c_str()).isValid());
  const std::string tooManyStars = "/a" + repeated("*", fits) + "/";
  EXPECT_FALSE(Regexp(tooManyStars.c_str()).isValid());

  // Operators on a deep group count together with the group's own depth.
  const int half = fits / 2;
  // Groups and operators add up to exactly fits levels here, a total that groups alone may reach.
  const std::string mixed =
      "/" + repeated("(", half) + "a" + repeated(")", half) + repeated("+", fits - half) + "/";
  EXPECT_FALSE(Regexp(mixed.c_str()).isValid());

  // Long flat patterns up to MaxPatternLength are fine, and absurdly deep ones fail without
  // exhausting anything.
  EXPECT_TRUE(Regexp(("/" + repeated("a|", 16000) + "b/").c_str()).isValid());
  // The temporary string lives until the end of the full expression, so c_str() stays valid while
  // the pattern compiles.
  EXPECT_FALSE(Regexp(("/" + repeated("(", 100000) + repeated(")", 100000) + "/").c_str())
                   .isValid());
  EXPECT_FALSE(Regexp(("/a" + repeated("*", 100000) + "/").c_str()).isValid());
}

}  // namespace
