// The shape of the tree that parse() builds from tricky inputs, and the reader's robustness.
#include <gtest/gtest.h>

#include <string>

#include "markup_dump.h"
#include "prismel/markup/markup_element.h"

namespace prismel {
namespace {

using testing::dumpDocument;
using testing::parseText;

// One input and the exact dump expected of its tree. In the dump, name{...} is an element whose
// end tag was found, with its children inside. <name> is one that was never closed, and a quoted
// string is a text run.
struct ShapeCase {
  std::string source;
  // Siblings stand side by side with a space between them; an empty string means that the document
  // got no nodes.
  std::string tree;
};

// An element takes in its children only when its end tag arrives. In <outer><a>x</outer></a> the
// text x therefore stands beside the open a, both inside outer, and the late </a> matches nothing
// and is dropped.
TEST(MarkupParse, TreeShapes) {
  // An attribute without a value gets its own name as value, so y gives y=y. A slash has no
  // meaning of its own: it stays in an unquoted value, as in b=x/, or becomes an attribute, as in
  // /=/.
  const ShapeCase cases[] = {
      {"", ""},
      {" \t\r\n ", ""},
      {"<a></a>", "a{}"},
      {"<a x=1 y>", "<a x=1 y=y>"},
      {"<a b=''>", "<a b=b>"},
      {"<a b=>", "<a b=b>"},
      {"<a b = \"v w\" c='>\"<'>", "<a b=v w c=>\"<>"},
      {"<a b=\"line\none\">", "<a b=line\none>"},
      {"<br/>", "<br/>"},
      {"<k n='x' /><m>", "<k n=x /=/> <m>"},
      {"<Scheme>x</scheme>", "Scheme{\"x\"}"},
      {"<a><a></a></a>", "a{a{}}"},
      {"<a><b></a></b>", "a{<b>}"},
      {"<a>x<!-- note -->y</a>", "a{\"x<!-- note -->y\"}"},
      {"<a> <!-- c --> </a>", "a{\" <!-- c --> \"}"},
      {"<!--a--><!--b-->", ""},
      {"<!---->", ""},
      {"<!-->x-->", ""},
      {"<a>tail text", "<a> \"tail text\""},
      {"<a>t", "<a> \"t\""},
      {"<a>text<!-- c -->", "<a>"},
      {"<a>text<!-- unclosed", "<a>"},
      {"<!--", "<!-->"},
      {"x<", "\"x\""},
      {"<", ""},
      {"</nothing>", ""},
      {"<a></b>x", "<a> \"x\""},
      {"<a b='unclosed>", "<a b=unclosed>>"},
      {"<a b", "<a b=b>"},
      {"<a", "<a>"},
      {"</a", ""},
      {"<a></a junk>t", "a{} \"t\""},
      {"<A><b/></a >", "A{<b/>}"},
      {"<a><b>1</b><c></a>", "a{b{\"1\"} <c>}"},
      {"<outer><a>x</outer></a>", "outer{<a> \"x\"}"},
      {"<a><a>1</a>2</a>3</a>", "a{a{\"1\"} \"2\"} \"3\""},
      {"<>x</>", "{\"x\"}"},
      {"<a =v w>", "<a w=w>"},
      {"<a\tb=1\rc=2\nd=3>", "<a b=1 c=2 d=3>"},
      {"<a b=x/>", "<a b=x/>"},
      {"<a b=\"x\"c=\"y\">", "<a b=x c=y>"},
  };
  for (const ShapeCase& c : cases) {
    auto document = parseText(c.source);
    EXPECT_EQ(dumpDocument(document.get()), c.tree) << "source: " << c.source;
  }
}

// An element holds at most 48 attributes. The 49th ends the tag, and its characters up to the next
// tag become text.
TEST(MarkupParse, FortyEightAttributesThenText) {
  std::string tag = "<e";
  std::string expected = "<e";
  for (int k = 1; k <= 49; ++k) {
    tag += " a" + std::to_string(k) + "=" + std::to_string(k);
    // The expected dump stops at a48, while the source goes on to a49.
    if (k <= 48) expected += " a" + std::to_string(k) + "=" + std::to_string(k);
  }
  // The closing > belongs to the overflow text; <f> shows that tags are recognised again after it.
  tag += "><f>";
  auto document = parseText(tag);
  EXPECT_EQ(dumpDocument(document.get()), expected + "> \"a49=49>\" <f>");
  EXPECT_EQ(document->next->attributeCount, 48);
}

TEST(MarkupParse, NulBytesEndNamesButNotText) {
  // None of b, w and y is an octal digit, so each \0 ends there and stands for a single NUL.
  const char raw[] = "<a\0b k=v\0w>x\0y</a>";
  // The explicit length is needed because a string built from the bare pointer would end at the
  // first NUL, after "<a". The minus one drops the literal's own terminator.
  const std::string source(raw, sizeof raw - 1);
  auto document = parseText(source);
  MarkupElement* a = document->next;
  ASSERT_NE(a, nullptr);
  // "</a>" matches the name as stored: the NUL ended it.
  EXPECT_EQ(a->kind, KindComplete);
  EXPECT_STREQ(a->name, "a");
  EXPECT_STREQ(a->getAttribute("k"), "v");
  ASSERT_NE(a->firstChild, nullptr);
  // Text has to be read with textLength: as a C string this run of three bytes would look like
  // just "x".
  EXPECT_EQ(std::string(a->firstChild->text, a->firstChild->textLength), std::string("x\0y", 3));
}

TEST(MarkupParse, MillionSiblingsParseAndFree) {
  std::string source;
  for (int k = 0; k < 1000000; ++k) source += "<r x='1'/>";
  auto document = parseText(source);
  int count = 0;
  for (MarkupElement* node = document->next; node; node = node->next) ++count;
  EXPECT_EQ(count, 1000000);
  document.reset();  // must not recurse along the chain
}

// The parent's childCount is checked, so the children need no walk. The wide tree is freed when
// document goes out of scope.
TEST(MarkupParse, MillionChildrenOfOneElement) {
  std::string source = "<list>";
  for (int k = 0; k < 1000000; ++k) source += "<i/>";
  source += "</list>";
  auto document = parseText(source);
  ASSERT_NE(document->next, nullptr);
  EXPECT_EQ(document->next->kind, KindComplete);
  EXPECT_EQ(document->next->childCount, 1000000);
}

// Each end tag completes the innermost open d, which leaves a single path 200000 levels deep.
// Freeing it at the end of the test must not use up the stack.
TEST(MarkupParse, DeepNestingParsesAndFrees) {
  const int depth = 200000;
  std::string source;
  for (int k = 0; k < depth; ++k) source += "<d>";
  for (int k = 0; k < depth; ++k) source += "</d>";
  auto document = parseText(source);
  int levels = 0;
  for (MarkupElement* node = document->next; node; node = node->firstChild) {
    // These are ASSERTs so that a wrong level ends the test at once and does not report a failure
    // for every level below it.
    ASSERT_EQ(node->kind, KindComplete);
    ASSERT_EQ(node->next, nullptr);
    ++levels;
  }
  EXPECT_EQ(levels, depth);
}

// With 100000 open elements and as many wrong end tags, a full walk for each tag would take
// 10,000,000,000 steps.
TEST(MarkupParse, ManyUnmatchedEndTagsOverLongChain) {
  // Every end tag names nothing open; each must be skipped without walking the whole chain.
  std::string source;
  for (int k = 0; k < 100000; ++k) source += "<a>";
  for (int k = 0; k < 100000; ++k) source += "</b>";
  source += "</a>";
  auto document = parseText(source);
  int count = 0;
  for (MarkupElement* node = document->next; node; node = node->next) ++count;
  // Unclosed elements stay siblings, so the walk along next meets all of them, and the end tags
  // add no nodes.
  EXPECT_EQ(count, 100000);
  // The last "</a>" completes the nearest open "a", the last one.
  MarkupElement* last = document->next->getLastInOrder();
  EXPECT_EQ(last->kind, KindComplete);
}

}  // namespace
}  // namespace prismel

namespace prismel {
namespace {

// Each node knows the line it began on, comments and multi-line attribute values counted. A text
// run begins right after the tag before it (here the comment is part of the first run).
TEST(MarkupParse, NodesKnowTheirLines) {
  const char text[] =
      "<a>\n"                      // 1
      "<!-- two\nlines -->\n"      // 2-3
      "<b x='1\n2'/>\n"            // 4-5
      "  words\n"                  // 6
      "<c/></a>";                  // 7
  MarkupElement document;
  // The size leaves out the literal's terminating NUL, which would otherwise be parsed as input.
  document.parse(text, sizeof text - 1);
  std::vector<std::pair<std::string, int>> seen;
  for (MarkupElement* e = document.getNext(); e != nullptr; e = e->getNextInOrder())
    seen.emplace_back(e->name ? e->name : "#text", e->line);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                      {"a", 1}, {"#text", 1}, {"b", 4}, {"#text", 5}, {"c/", 7}}));
}

}  // namespace
}  // namespace prismel
