// The lenient tag-language reader: one forward pass over a buffer with an end, building the node
// tree described in markup_element.h. Nothing here recurses with the input, so neither long
// sibling chains nor deep nesting can exhaust the stack.
#include "prismel/markup/markup_element.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "prismel/markup/ascii.h"
#include "prismel/markup/number.h"

namespace prismel {

// A parsed document's names, attribute texts and text runs are views into one copy of its buffer,
// each ended by a NUL that the reader wrote over the byte after it (a blank, "=", ">", a quote,
// the "<" after a text run, or the byte added after the end). No view covers a byte that ends
// another, since each ends where the reader stops reading it. Attribute slots are handed out in
// runs from blocks that never move. So a parse makes one allocation per node and a few in all.
struct MarkupStore {
  std::unique_ptr<char[]> bytes;  // the buffer's bytes and one more
  std::vector<std::unique_ptr<MarkupAttribute[]>> blocks;
  int used = 0;                        // slots handed out of the last block
  int capacity = 0;                    // slots in the last block
  std::unique_ptr<MarkupStore> older;  // the store of an earlier parse into the same node

  static constexpr int BlockSlots = 4096;

  MarkupAttribute* takeSlots(int count) {
    if (count > capacity - used) {
      capacity = count > BlockSlots ? count : BlockSlots;
      blocks.push_back(std::make_unique<MarkupAttribute[]>(static_cast<size_t>(capacity)));
      used = 0;
    }
    MarkupAttribute* slots = blocks.back().get() + used;
    used += count;
    return slots;
  }
};

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equalIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (lowerAscii(static_cast<unsigned char>(*a)) != lowerAscii(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

std::string lowerKey(const char* begin, const char* end) {
  std::string key(begin, end);
  for (char& c : key) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
  return key;
}

std::string lowerKey(const char* name) { return lowerKey(name, name + std::strlen(name)); }

// Releases what the node owns itself, not its links: the views live in the document's store.
void releaseTexts(MarkupElement* node) {
  if (node->ownsText) std::free(node->text);
  node->name = nullptr;
  node->text = nullptr;
  node->ownsText = 0;
  node->attributes = nullptr;
  node->attributeCount = 0;
}

// The elements of the top-level chain that are still open, in chain order, with the number of
// open elements of each (lower-cased) name. An end tag closes the nearest open element of its
// name; everything after it in the chain becomes its content. Because that content leaves the
// chain for good, the chain behaves as a stack, and with the name counts an end tag that matches
// nothing costs one look-up instead of a walk over the whole chain.
class OpenElements {
 public:
  void push(MarkupElement* element) {
    ++counts_[lowerKey(element->name)];
    stack_.push_back(element);
  }

  // The nearest open element named [begin, end) ignoring case, taken off the stack together with
  // every open element after it; null when there is none.
  MarkupElement* close(const char* begin, const char* end) {
    const auto found = counts_.find(lowerKey(begin, end));
    if (found == counts_.end() || found->second == 0) return nullptr;
    // The count says an element of that name is on the stack, so this loop finds it.
    while (!stack_.empty()) {
      MarkupElement* element = stack_.back();
      stack_.pop_back();
      const std::string key = lowerKey(element->name);
      --counts_[key];
      if (key == found->first) return element;
    }
    return nullptr;
  }

 private:
  // The elements only: their names are read again when they are taken off, so that an open
  // element costs the stack one pointer.
  std::vector<MarkupElement*> stack_;
  std::unordered_map<std::string, int> counts_;
};

// The match takes every node after it in the chain as its children, in order.
void adoptFollowers(MarkupElement* match) {
  MarkupElement* first = match->next;
  int count = 0;
  for (MarkupElement* child = first; child; child = child->next) {
    child->parent = match;
    ++count;
  }
  if (first) first->prev = nullptr;
  match->firstChild = first;
  match->childCount = count;
  match->next = nullptr;
  match->kind = KindComplete;
}

// One forward pass over a buffer with an end: comments, text runs, end tags and start tags with
// their attributes each have a reader, and every reader only moves the position on. Nodes are
// made through the document, so that a derived document makes derived nodes.
class MarkupReader {
 public:
  MarkupReader(MarkupElement& document, const char* buffer, const char* end, char* copy,
               MarkupStore& store, long maxNodes)
      : document_(document),
        buffer_(buffer),
        end_(end),
        copy_(copy),
        store_(store),
        maxNodes_(maxNodes),
        at_(buffer),
        textStart_(buffer),
        cur_(&document),
        counted_(buffer) {}

  long nodesMade() const { return nodesMade_; }
  bool stopped() const { return stopped_; }

  void run() {
    while (at_ < end_ && !stopped_) {
      if (!skipComments()) return;
      if (at_ >= end_) break;
      const bool last = at_ == end_ - 1;
      if (*at_ != '<' && !last) {
        ++at_;
        continue;
      }
      takeText(last);
      if (last) break;  // a "<" as the very last byte starts no tag
      if (at_[1] == '/') {
        readEndTag();
      } else {
        readStartTag();
      }
    }
  }

 private:
  const char* skipSpace(const char* p) const {
    while (p != end_ && isSpace(*p)) ++p;
    return p;
  }

  // A name runs to the first white space or ">", or to the end of the buffer.
  const char* nameEnd(const char* p) const {
    while (p != end_ && !isSpace(*p) && *p != '>') ++p;
    return p;
  }

  // Nodes are made in buffer order, so counting the newlines up to each node's start is one
  // pass over the buffer in all.
  int32_t lineAt(const char* p) {
    while (const void* nl = counted_ < p ? std::memchr(counted_, '\n', p - counted_) : nullptr) {
      ++line_;
      counted_ = static_cast<const char*>(nl) + 1;
    }
    if (p > counted_) counted_ = p;
    return line_;
  }

  // The copy's bytes [begin, end) as a NUL-terminated text (see MarkupStore).
  char* viewOf(const char* begin, const char* end) {
    copy_[end - buffer_] = '\0';
    return copy_ + (begin - buffer_);
  }

  // Null, and the reading stops, once maxNodes nodes are made.
  MarkupElement* makeNode(uint8_t nodeKind, const char* start) {
    if (nodesMade_ >= maxNodes_) {
      stopped_ = true;
      return nullptr;
    }
    ++nodesMade_;
    MarkupElement* node = document_.createNode(nodeKind, nullptr, cur_);
    node->line = lineAt(start);
    node->onCreated();
    cur_ = node;
    return node;
  }

  // Comments, one after another. An unclosed comment swallows the rest of the buffer, and the
  // text before it makes no node: false then.
  bool skipComments() {
    while (end_ - at_ > 4 && std::memcmp(at_, "<!--", 4) == 0) {
      const char* close = nullptr;
      for (const char* p = at_ + 4; end_ - p >= 3; ++p) {
        if (p[0] == '-' && p[1] == '-' && p[2] == '>') {
          close = p;
          break;
        }
      }
      if (!close) return false;
      at_ = close + 3;
    }
    return true;
  }

  // The text since the last tag becomes a node unless it is white space only.
  void takeText(bool last) {
    const char* textEnd = (last && *at_ != '<') ? end_ : at_;
    for (const char* p = textStart_; p < textEnd; ++p) {
      if (!isSpace(*p)) {
        if (MarkupElement* node = makeNode(KindText, textStart_)) {
          node->text = viewOf(textStart_, textEnd);
          node->textLength = static_cast<int32_t>(textEnd - textStart_);
        }
        return;
      }
    }
  }

  // "</name ...>": closes the nearest open element of that name, which adopts what followed it.
  void readEndTag() {
    const char* nameBegin = at_ + 2;
    const char* stop = nameEnd(nameBegin);
    if (MarkupElement* match = open_.close(nameBegin, stop)) {
      adoptFollowers(match);
      cur_ = match;
    }
    while (stop != end_ && *stop != '>') ++stop;
    at_ = textStart_ = (stop == end_) ? end_ : stop + 1;
  }

  // "<name attr="value" ...>": a new open element with its attributes.
  void readStartTag() {
    MarkupElement* element = makeNode(KindOpen, at_);
    if (!element) return;
    const char* p = nameEnd(at_ + 1);
    element->name = viewOf(at_ + 1, p);
    int count = 0;
    while (p != end_ && *p != '>' && count < MarkupElement::MaxAttributes)
      p = readAttribute(p, &count);
    if (count > 0) {
      element->attributes = store_.takeSlots(count);
      std::memcpy(element->attributes, attributes_, sizeof attributes_[0] * count);
      element->attributeCount = count;
    }
    if (element->kind == KindOpen) open_.push(element);
    at_ = textStart_ = (p == end_) ? end_ : p + 1;
  }

  // One attribute from p: a name, and a value after "=" (quoted or up to a blank or ">"); a
  // name alone is its own value. Returns where the next one may begin.
  const char* readAttribute(const char* p, int* count) {
    p = skipSpace(p);
    const char* attrBegin = p;
    while (p != end_ && !isSpace(*p) && *p != '=' && *p != '>') ++p;
    const char* attrEnd = p;
    p = skipSpace(p);
    const char* valueBegin = p;
    const char* valueEnd = p;
    if (p != end_ && *p == '=') {
      p = skipSpace(p + 1);
      if (p != end_ && (*p == '"' || *p == '\'')) {
        const char quote = *p;
        valueBegin = p + 1;
        valueEnd = valueBegin;
        while (valueEnd != end_ && *valueEnd != quote) ++valueEnd;
        p = (valueEnd == end_) ? end_ : valueEnd + 1;
      } else {
        valueBegin = p;
        p = nameEnd(p);
        valueEnd = p;
      }
    }
    if (attrBegin == attrEnd) return p;
    MarkupAttribute& slot = attributes_[(*count)++];
    slot.name = viewOf(attrBegin, attrEnd);
    slot.value = (valueBegin == valueEnd) ? slot.name : viewOf(valueBegin, valueEnd);
    return p;
  }

  MarkupElement& document_;
  const char* const buffer_;
  const char* const end_;
  char* const copy_;  // the store's copy of [buffer_, end_] and one byte more
  MarkupStore& store_;
  const long maxNodes_;
  long nodesMade_ = 0;
  bool stopped_ = false;
  MarkupAttribute attributes_[MarkupElement::MaxAttributes];  // of the start tag being read
  const char* at_;                                            // the reading position
  const char* textStart_;  // where the text since the last tag begins
  MarkupElement* cur_;     // the node made last: the next one is linked after it
  OpenElements open_;
  const char* counted_;  // newlines are counted up to here
  int32_t line_ = 1;
};

}  // namespace

MarkupElement::MarkupElement()
    : parent(nullptr),
      next(nullptr),
      prev(nullptr),
      firstChild(nullptr),
      childCount(0),
      kind(KindDocument),
      ownsText(0),
      name(nullptr),
      text(nullptr),
      textLength(0),
      attributes(nullptr),
      attributeCount(0),
      line(0),
      store(nullptr) {}

MarkupElement::~MarkupElement() {
  // Nodes still to destroy, chained through their own next links. Each node's children are
  // moved onto this list before the node is deleted, so every delete below finds a node with no
  // children and no chain of its own, and the nesting depth never reaches the stack.
  MarkupElement* pending = firstChild;
  if (kind == KindDocument && next) {
    MarkupElement* last = next;
    while (last->next) last = last->next;
    last->next = pending;
    pending = next;
  }
  firstChild = nullptr;
  next = nullptr;
  while (pending) {
    MarkupElement* node = pending;
    pending = node->next;
    if (node->firstChild) {
      MarkupElement* last = node->firstChild;
      while (last->next) last = last->next;
      last->next = pending;
      pending = node->firstChild;
    }
    node->firstChild = nullptr;
    node->next = nullptr;
    delete node;
  }
  releaseTexts(this);
  delete store;
}

MarkupElement* MarkupElement::createNode(uint8_t newKind, MarkupElement* newParent,
                                         MarkupElement* predecessor) {
  MarkupElement* node = new MarkupElement();
  node->kind = newKind;
  if (newParent) {
    node->next = newParent->firstChild;
    if (node->next) node->next->prev = node;
    node->parent = newParent;
    newParent->firstChild = node;
    ++newParent->childCount;
    newParent->kind = KindComplete;
  } else if (predecessor) {
    predecessor->linkAfter(node);
  }
  return node;
}

int MarkupElement::onCreated() { return 1; }
MarkupElement* MarkupElement::getParent() { return parent; }
MarkupElement* MarkupElement::getNext() { return next; }
MarkupElement* MarkupElement::getPrev() { return prev; }
MarkupElement* MarkupElement::getFirstChild() { return firstChild; }

MarkupElement* MarkupElement::getLastInOrder() {
  MarkupElement* node = this;
  while (true) {
    if (node->next) {
      node = node->next;
    } else if (node->firstChild) {
      node = node->firstChild;
    } else {
      return node;
    }
  }
}

MarkupElement* MarkupElement::getPrevInOrder() {
  if (!prev) return parent;
  if (!prev->firstChild) return prev;
  return prev->firstChild->getLastInOrder();
}

MarkupElement* MarkupElement::getNextInOrder() {
  if (firstChild) return firstChild;
  for (MarkupElement* node = this; node; node = node->parent) {
    if (node->next) return node->next;
  }
  return nullptr;
}

MarkupElement* MarkupElement::getFirstSibling() {
  MarkupElement* node = this;
  while (node->prev) node = node->prev;
  return node;
}

void MarkupElement::linkAfter(MarkupElement* other) {
  other->prev = this;
  other->next = next;
  if (next) next->prev = other;
  other->parent = parent;
  next = other;
}

int MarkupElement::setText(const char* bytes, int length) {
  if (ownsText) std::free(text);
  ownsText = 1;
  text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (length > 0) std::memcpy(text, bytes, length);
  text[length] = '\0';
  textLength = length;
  return 1;
}

const char* MarkupElement::getAttribute(const char* attrName) const {
  for (int i = 0; i < attributeCount; ++i) {
    if (equalIgnoringCase(attributes[i].name, attrName)) return attributes[i].value;
  }
  return nullptr;
}

int MarkupElement::getIntAttribute(const char* attrName, int* out) const {
  const char* value = getAttribute(attrName);
  if (!value) return 0;
  double number;
  if (!parseShortNumber(value, &number)) {
    *out = 0;
    return 0;
  }
  // Out of range values are held at the ends of the int range rather than converted undefined.
  if (number >= static_cast<double>(INT_MAX)) {
    *out = INT_MAX;
  } else if (number <= static_cast<double>(INT_MIN)) {
    *out = INT_MIN;
  } else {
    *out = static_cast<int>(number);
  }
  return 1;
}

int MarkupElement::parse(const char* buffer, int length) {
  parseBounded(buffer, length, LONG_MAX, nullptr);
  return 1;
}

int MarkupElement::parseBounded(const char* buffer, int length, long maxNodes, long* nodesMade) {
  kind = KindDocument;
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  auto fresh = std::make_unique<MarkupStore>();
  fresh->older.reset(store);
  store = fresh.release();
  store->bytes = std::make_unique<char[]>(n + 1);
  if (n > 0) std::memcpy(store->bytes.get(), buffer, n);
  store->bytes[n] = '\0';
  MarkupReader reader(*this, buffer, buffer + n, store->bytes.get(), *store, maxNodes);
  reader.run();
  if (nodesMade) *nodesMade = reader.nodesMade();
  return reader.stopped() ? 0 : 1;
}

}  // namespace prismel
