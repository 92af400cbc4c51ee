// The lenient tag-language reader: one forward pass over a buffer with an end, building the node
// tree described in markup_element.h. Nothing here recurses with the input, so neither long
// sibling chains nor deep nesting can exhaust the stack.
#include "prismel/markup/markup_element.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "prismel/markup/ascii.h"
#include "prismel/markup/number.h"

namespace prismel {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool equalIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (lowerAscii(static_cast<unsigned char>(*a)) != lowerAscii(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

// Copies [begin, end) up to its first NUL byte: names and attribute texts are C texts.
char* copyText(const char* begin, const char* end) {
  const char* stop = static_cast<const char*>(std::memchr(begin, '\0', end - begin));
  if (stop) end = stop;
  const size_t length = end - begin;
  char* copy = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(copy, begin, length);
  copy[length] = '\0';
  return copy;
}

std::string lowerKey(const char* begin, const char* end) {
  std::string key(begin, end);
  for (char& c : key) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
  return key;
}

// Releases what the node owns itself, not its links.
void releaseTexts(MarkupElement* node) {
  std::free(node->name);
  std::free(node->text);
  for (int i = 0; i < node->attributeCount; ++i) {
    std::free(node->attributes[i].name);
    std::free(node->attributes[i].value);
  }
  node->name = nullptr;
  node->text = nullptr;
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
    std::string key = lowerKey(element->name, element->name + std::strlen(element->name));
    ++counts_[key];
    stack_.push_back({element, std::move(key)});
  }

  // The nearest open element named [begin, end) ignoring case, taken off the stack together with
  // every open element after it; null when there is none.
  MarkupElement* close(const char* begin, const char* end) {
    const auto found = counts_.find(lowerKey(begin, end));
    if (found == counts_.end() || found->second == 0) return nullptr;
    // The count says an element of that name is on the stack, so this loop finds it.
    while (!stack_.empty()) {
      Entry entry = std::move(stack_.back());
      stack_.pop_back();
      --counts_[entry.key];
      if (entry.key == found->first) return entry.element;
    }
    return nullptr;
  }

 private:
  struct Entry {
    MarkupElement* element;
    std::string key;
  };
  std::vector<Entry> stack_;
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
  MarkupReader(MarkupElement& document, const char* buffer, const char* end)
      : document_(document),
        end_(end),
        at_(buffer),
        textStart_(buffer),
        cur_(&document),
        counted_(buffer) {}

  void run() {
    while (at_ < end_) {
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

  MarkupElement* makeNode(uint8_t nodeKind, const char* start) {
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
        makeNode(KindText, textStart_)->setText(textStart_, static_cast<int>(textEnd - textStart_));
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
    const char* p = nameEnd(at_ + 1);
    element->name = copyText(at_ + 1, p);
    while (p != end_ && *p != '>' && element->attributeCount < MarkupElement::MaxAttributes)
      p = readAttribute(p, element);
    if (element->kind == KindOpen) open_.push(element);
    at_ = textStart_ = (p == end_) ? end_ : p + 1;
  }

  // One attribute from p: a name, and a value after "=" (quoted or up to a blank or ">"); a
  // name alone is its own value. Returns where the next one may begin.
  const char* readAttribute(const char* p, MarkupElement* element) {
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
    MarkupAttribute& slot = element->attributes[element->attributeCount++];
    slot.name = copyText(attrBegin, attrEnd);
    slot.value =
        (valueBegin == valueEnd) ? copyText(attrBegin, attrEnd) : copyText(valueBegin, valueEnd);
    return p;
  }

  MarkupElement& document_;
  const char* const end_;
  const char* at_;         // the reading position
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
      name(nullptr),
      text(nullptr),
      textLength(0),
      attributes(),
      attributeCount(0),
      line(0) {}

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
  std::free(text);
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
  kind = KindDocument;
  MarkupReader(*this, buffer, buffer + (length > 0 ? length : 0)).run();
  return 1;
}

}  // namespace prismel
