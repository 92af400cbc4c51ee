// Reading a parsed tree: attributes, numeric attributes, document-order walks, node linking,
// the creation hook, and what destroying a node releases.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "markup_dump.h"
#include "prismel/markup/markup_element.h"

namespace prismel {
namespace {

using testing::dumpDocument;
using testing::parseText;

TEST(MarkupElement, ConstructorState) {
  MarkupElement node;
  EXPECT_EQ(node.kind, KindDocument);
  EXPECT_EQ(node.getKind(), MarkupElement::KindDocument);
  EXPECT_EQ(node.parent, nullptr);
  EXPECT_EQ(node.next, nullptr);
  EXPECT_EQ(node.prev, nullptr);
  EXPECT_EQ(node.firstChild, nullptr);
  EXPECT_EQ(node.childCount, 0);
  EXPECT_EQ(node.name, nullptr);
  EXPECT_EQ(node.text, nullptr);
  EXPECT_EQ(node.attributeCount, 0);
  // A lookup on a node without attributes gives null.
  EXPECT_EQ(node.getAttribute("x"), nullptr);
}

TEST(MarkupElement, GetAttributeIgnoresCaseAndTakesTheFirst) {
  auto document = parseText("<t Name='one' NAME='two' other=3>");
  MarkupElement* t = document->getNext();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->getAttribute("name"), "one");
  EXPECT_STREQ(t->getAttribute("nAmE"), "one");
  EXPECT_STREQ(t->getAttribute("OTHER"), "3");
  // Names must match in full: neither a prefix of a present name nor a longer name that begins
  // with it is found.
  EXPECT_EQ(t->getAttribute("nam"), nullptr);
  EXPECT_EQ(t->getAttribute("names"), nullptr);
}

TEST(MarkupElement, GetIntAttribute) {
  struct Case {
    const char* value;
    int result;
    int written;
  };
  // Each row holds the text, the return value and the number stored. A leading 0x or # means
  // hexadecimal, but a leading 0 does not mean octal: 017 is 17. Fractions are dropped, 0xFFFFFFFF
  // keeps its 32 bits and reads as -1, and decimal values too large for an int stop at INT_MAX.
  // Text that is refused, such as -5 or 12h, stores 0.
  const Case cases[] = {
      {"0x1F", 1, 31},      {"12", 1, 12},         {"#10", 1, 16},
      {"017", 1, 17},       {"2.9", 1, 2},         {"-5", 0, 0},
      {"12h", 0, 0},        {"abc", 0, 0},         {"0xFFFFFFFF", 1, -1},
      {"1e12", 1, INT_MAX}, {"4294967296", 1, INT_MAX},
  };
  for (const Case& c : cases) {
    auto document = parseText(std::string("<p v='") + c.value + "'>");
    // A start value that no row expects shows whether the call wrote to out: refused text sets it
    // to 0, while a missing attribute, tested below, leaves it at 777.
    int out = 777;
    EXPECT_EQ(document->next->getIntAttribute("V", &out), c.result) << c.value;
    EXPECT_EQ(out, c.written) << c.value;
  }
  auto document = parseText("<p v=1>");
  int out = 777;
  EXPECT_EQ(document->next->getIntAttribute("missing", &out), 0);
  EXPECT_EQ(out, 777);
}

TEST(MarkupElement, DocumentOrderWalks) {
  // doc, a, b, c, d, e in pre-order: a holds b and c, c holds d; e follows a.
  auto document = parseText("<a><b></b><c><d></d></c></a><e>");
  MarkupElement* a = document->next;
  ASSERT_EQ(dumpDocument(document.get()), "a{b{} c{d{}}} <e>");
  MarkupElement* b = a->firstChild;
  MarkupElement* c = b->next;
  MarkupElement* d = c->firstChild;
  MarkupElement* e = a->next;

  const std::vector<MarkupElement*> order = {document.get(), a, b, c, d, e};
  // The steps cover each kind of move: down to a first child (a to b), across to a sibling (b to
  // c), and up past finished parents (d through c and a to e).
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    EXPECT_EQ(order[k]->getNextInOrder(), order[k + 1]) << k;
  }
  EXPECT_EQ(e->getNextInOrder(), nullptr);
  EXPECT_EQ(d->getPrevInOrder(), c);
  EXPECT_EQ(c->getPrevInOrder(), b);
  EXPECT_EQ(b->getPrevInOrder(), a);
  EXPECT_EQ(e->getPrevInOrder(), d);
  EXPECT_EQ(c->getFirstSibling(), b);
  // The document node heads the top-level chain, so it counts as the first sibling of a and e.
  EXPECT_EQ(e->getFirstSibling(), document.get());
  EXPECT_EQ(document->getLastInOrder(), e);
  // The search is not limited to the node's own subtree: b has no children, yet the result is d,
  // the last node below b's later sibling c.
  EXPECT_EQ(b->getLastInOrder(), d);
  EXPECT_EQ(d->getParent(), c);
  EXPECT_EQ(c->getPrev(), b);
}

TEST(MarkupElement, CreateNodeWithParentAndWithPredecessor) {
  MarkupElement document;
  MarkupElement* list = document.createNode(KindOpen, nullptr, &document);
  EXPECT_EQ(document.next, list);
  EXPECT_EQ(list->prev, &document);
  // With a parent and no predecessor, a node goes in at the front, so the second child is created
  // first. Gaining a child also turns list from KindOpen into KindComplete.
  MarkupElement* second = document.createNode(KindText, list, nullptr);
  MarkupElement* first = document.createNode(KindText, list, nullptr);
  EXPECT_EQ(list->kind, KindComplete);
  EXPECT_EQ(list->childCount, 2);
  EXPECT_EQ(list->firstChild, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->prev, first);
  EXPECT_EQ(second->parent, list);
  // Linked in between: after first, before second, with first's parent.
  MarkupElement* middle = document.createNode(KindText, nullptr, first);
  EXPECT_EQ(first->next, middle);
  EXPECT_EQ(middle->next, second);
  EXPECT_EQ(second->prev, middle);
  EXPECT_EQ(middle->parent, list);
  EXPECT_EQ(list->childCount, 2);  // linkAfter counts nothing
  middle->setText("abc", 3);
  EXPECT_STREQ(middle->text, "abc");
  EXPECT_EQ(middle->textLength, 3);
}

// A derived document whose nodes are derived too, counting creations and destructions.
struct CountingElement : MarkupElement {
  static inline int created = 0;
  static inline int hooked = 0;
  static inline int destroyed = 0;
  CountingElement() { ++created; }
  // Nodes are deleted through MarkupElement pointers, so this count relies on the base destructor
  // being virtual.
  ~CountingElement() override { ++destroyed; }
  // Links the node only behind a given predecessor; the parent argument is unused, so a call with
  // a parent alone returns an unlinked node. Nodes come from new because the tree deletes them.
  MarkupElement* createNode(uint8_t k, MarkupElement* p, MarkupElement* before) override {
    CountingElement* node = new CountingElement();
    node->kind = k;
    if (before) before->linkAfter(node);
    (void)p;
    return node;
  }
  int onCreated() override {
    ++hooked;
    return 0;  // ignored by the parser
  }
};

TEST(MarkupElement, ParseUsesTheFactoryAndHookAndDestroysEveryNode) {
  // The counters are static and keep their values between tests, so each test must reset those it
  // checks.
  CountingElement::created = CountingElement::hooked = CountingElement::destroyed = 0;
  {
    auto document = std::make_unique<CountingElement>();
    const std::string source = "<a>x<b>y</b><c>z</c></a>w<d>";
    document->parse(source.data(), static_cast<int>(source.size()));
    EXPECT_EQ(dumpDocument(document.get()), "a{\"x\" b{\"y\"} c{\"z\"}} \"w\" <d>");
    // One document plus eight nodes: the elements a, b, c and d and the texts x, y, z and w. The
    // hook count below is one less because the test constructs the document itself.
    EXPECT_EQ(CountingElement::created, 1 + 8);
    EXPECT_EQ(CountingElement::hooked, 8);
  }
  EXPECT_EQ(CountingElement::destroyed, 1 + 8);
}

TEST(MarkupElement, DestroyingAnInnerNodeKeepsItsSiblings) {
  CountingElement::created = CountingElement::destroyed = 0;
  auto document = std::make_unique<CountingElement>();
  const std::string source = "<a><b><x/><y/></b><c/></a>";
  document->parse(source.data(), static_cast<int>(source.size()));
  MarkupElement* a = document->next;
  MarkupElement* b = a->firstChild;
  MarkupElement* c = b->next;
  // All three edits are needed: dumpDocument checks that a first child has no prev and that
  // childCount equals the chain's length, and a would otherwise still point to the deleted b.
  a->firstChild = c;  // unlink b by hand; destruction does not unlink
  c->prev = nullptr;
  a->childCount = 1;
  delete b;
  EXPECT_EQ(CountingElement::destroyed, 3);  // b, x, y
  // The dump writes an open node as its name between angle brackets, so this node is named "c/":
  // the slash stays in the name and the element is not marked complete.
  EXPECT_EQ(dumpDocument(document.get()), "a{<c/>}");
}

}  // namespace
}  // namespace prismel
