// The node of a parsed description file. Description files are read whole into a tree of these:
// one document node heading the top-level chain, elements and text runs. The reader is lenient on
// purpose (a broken colour set must still load what it can), so parse() never fails.
#pragma once

#include <cstdint>

namespace prismel {

enum MarkupKind : uint8_t {
  KindDocument = 0,  // the node that a parse fills; it heads the top-level chain
  KindComplete = 1,  // an element whose end tag was met; what lay between its tags are its children
  KindOpen = 2,      // an element whose end tag was not (yet) met; it has no children
  KindText = 3,      // a run of text between two tags
};

// One attribute slot: both texts are NUL-terminated views into the document's store.
struct MarkupAttribute {
  char* name;
  char* value;
};

// What a parsed document keeps for its nodes (markup_element.cpp): one copy of the buffer, in
// which names, attribute texts and text runs are views, and the attribute slots of its elements.
struct MarkupStore;

class MarkupElement {
 public:
  using enum MarkupKind;
  static constexpr int MaxAttributes = 48;

  MarkupElement* parent;      // null for the document node and for top-level nodes
  MarkupElement* next;        // next sibling
  MarkupElement* prev;        // previous sibling
  MarkupElement* firstChild;  //
  int32_t childCount;
  uint8_t kind;        // a MarkupKind
  uint8_t ownsText;    // 1 when text was made by setText (else it is a view, or null)
  char* name;          // element name; null for the document node and text runs
  char* text;          // bytes of a text run followed by one NUL; null otherwise
  int32_t textLength;  // bytes in text, the NUL not counted
  // The attributeCount slots of this element, in the order written; null when it has none. A
  // parsed element holds only what it uses, so that an element costs tens of bytes, not a
  // table of MaxAttributes slots.
  MarkupAttribute* attributes;
  int32_t attributeCount;
  int32_t line;        // line of the buffer (from 1) where the node began; 0 if not parsed
  MarkupStore* store;  // the document node of a parse: owned; null in every other node

  // A node with all links null, no name, text or attributes, of kind KindDocument.
  MarkupElement();
  MarkupElement(const MarkupElement&) = delete;
  MarkupElement& operator=(const MarkupElement&) = delete;

  // Makes a new node of the given kind. With a parent it becomes that parent's first child (the
  // parent turns KindComplete and counts it); else, with a predecessor, it is linked right after
  // the predecessor. The receiver is only the factory: a derived document makes derived nodes.
  virtual MarkupElement* createNode(uint8_t kind, MarkupElement* parent,
                                    MarkupElement* predecessor);
  // Called by parse() on every node right after it is made and linked; the result is ignored.
  virtual int onCreated();
  virtual MarkupElement* getParent();
  virtual MarkupElement* getNext();
  virtual MarkupElement* getPrev();
  virtual MarkupElement* getFirstChild();
  // Document order is pre-order: a node, its children with their descendants, its next sibling.
  virtual MarkupElement* getPrevInOrder();
  virtual MarkupElement* getNextInOrder();
  virtual MarkupElement* getFirstSibling();
  // The last node in document order of the chain that starts here.
  virtual MarkupElement* getLastInOrder();

  // Destroying the document node destroys the whole tree (its next chain and its children) and
  // the store its names and texts live in; destroying any other node destroys its children and
  // the text it owns but neither its siblings nor its links from neighbours. Iterative, so
  // neither long chains nor deep nesting use the stack.
  virtual ~MarkupElement();

  // Reads `length` bytes (no NUL needed) into this empty document node. Always returns 1; any
  // input gives a tree and nothing is read outside the buffer. A document is parsed once. The
  // buffer may be freed afterwards: the document keeps a copy of it.
  int parse(const char* buffer, int length);
  // As parse, but makes at most maxNodes nodes: the rest of the buffer is left unread. 1 when the
  // whole buffer was read, 0 when it stopped there. *nodesMade (when given) receives the count.
  int parseBounded(const char* buffer, int length, long maxNodes, long* nodesMade);

  uint8_t getKind() const { return kind; }

  // The value of the first attribute whose name equals `attrName` ignoring ASCII case, or null.
  // The text belongs to the node.
  const char* getAttribute(const char* attrName) const;

  // Reads the attribute with parseShortNumber. Missing: 0, `out` untouched. Readable: `out` gets
  // the number truncated toward zero (held at the int range), result 1. Unreadable: `out` gets 0,
  // result 0.
  int getIntAttribute(const char* attrName, int* out) const;

  // The node's text becomes a copy of the bytes followed by a NUL. Returns 1.
  int setText(const char* bytes, int length);

  // Places `other` directly after this node, with this node's parent.
  void linkAfter(MarkupElement* other);
};

}  // namespace prismel
