// The tree builder: every token becomes one node of the current list (a group or class takes
// its whole bracketed range), then a postfix pass lets each operator take the node before it as
// its operand. The nesting depth is checked while binding so that no tree deeper than the
// limit is ever built.
#include "prismel/regexp/tree_builder.h"

#include "prismel/regexp/char_class.h"
#include "prismel/regexp/tokenizer.h"

namespace prismel {
namespace {

// The bytes at which a run of the class node ends, when there are at most three.
void noteStopBytes(RegexpNode* node) {
  const bool inClass = node->kind == NodeClass;
  int count = 0;
  for (int v = 0; v < 256; ++v) {
    if (bitmapHas(node->value.bitmap, static_cast<unsigned char>(v)) == inClass) continue;
    if (count == 3) {
      node->stopCount = 0;
      return;
    }
    node->stopBytes[count++] = static_cast<uint8_t>(v);
  }
  node->stopCount = static_cast<uint8_t>(count);
}

bool isCharToken(int32_t t) { return t >= 0 && t <= 255; }
bool isElementToken(int32_t t) { return t >= ElementAny && t <= ElementMarkEnd; }

// A brace bound: decimal digits modulo 256; empty is 0; anything else makes it 255.
int readBound(const int32_t* tokens, int from, int to) {
  int value = 0;
  for (int i = from; i < to; ++i) {
    if (tokens[i] < '0' || tokens[i] > '9') return 255;
    value = (value * 10 + (tokens[i] - '0')) % 256;
  }
  return value;
}

// Depth of the subtree at node: 1 for a leaf, plus the depth of what it holds.
int subtreeDepth(const RegexpNode* node) {
  int below = 0;
  if (node->kind == NodeGroup) {
    for (const RegexpNode* p = node->value.node; p; p = p->next) {
      const int d = subtreeDepth(p);
      if (d > below) below = d;
    }
  } else if (isOperatorKind(node->kind) && node->value.node) {
    below = subtreeDepth(node->value.node);
  }
  return below + 1;
}

// The members a class gets from "\d", "\D", "\w", "\W", "\s" or "\S"; other codes add nothing.
void addCategory(unsigned char* bitmap, int32_t code) {
  for (int v = 0; v < 256; ++v) {
    const unsigned char c = static_cast<unsigned char>(v);
    bool in = false;
    switch (code) {
      case ElementDigit: in = isDigitChar(c); break;
      case ElementNotDigit: in = !isDigitChar(c); break;
      case ElementWord: in = isWordChar(c); break;
      case ElementNotWord: in = !isWordChar(c); break;
      case ElementSpace: in = c == ' '; break;
      case ElementNotSpace: in = c != ' '; break;
      default: return;
    }
    if (in) bitmapSet(bitmap, c);
  }
}

class TreeBuilder {
 public:
  TreeBuilder(Regexp& re, const int32_t* tokens, const int32_t* offsets, BodyFault* fault)
      : re_(re), tokens_(tokens), offsets_(offsets), fault_(fault) {}

  // Builds tokens[from, to) into the list that starts with the empty node first, whose
  // container sits at nesting level `level`. *head receives the list's first node after the
  // postfix pass.
  int buildList(int from, int to, RegexpNode* first, int level, RegexpNode** head) {
    *head = first;
    if (level > kMaxPatternNesting) return refuse("nested too deeply", from);
    RegexpNode* current = first;
    for (int i = from; i < to; ++i) {
      const int32_t t = tokens_[i];
      if (i == from && isOperatorKind(t)) return refuse("nothing before the operator", i);
      if (t == TokenBraceOpen) {
        if (!takeBrace(current, i, to, &i)) return 0;
      } else if (t == TokenClassOpen || t == TokenNotClassOpen) {
        if (!takeClass(current, i, to, &i)) return 0;
      } else if (t == TokenGroupOpen) {
        if (!takeGroup(current, i, to, level, &i)) return 0;
      } else if ((t & 0xFF00) == TokenBehind || (t & 0xFF00) == TokenNotBehind) {
        current->kind = static_cast<uint16_t>(t & 0xFF00);
        current->number = static_cast<int16_t>(t & 0xFF);
      } else if (isOperatorKind(t)) {
        current->kind = static_cast<uint16_t>(t);
      } else if ((t & 0xFF00) == TokenOtherRef || (t & 0xFF00) == TokenRef) {
        current->kind = static_cast<uint16_t>(t & 0xFF00);
        current->value.code = t & 0xFF;
      } else if (isCharToken(t) || isElementToken(t)) {
        current->kind = NodeElement;
        current->value.code = t;
      } else {
        return 0;  // a closing bracket without its opening one
      }
      if (i + 1 < to) {
        RegexpNode* node = newEmptyNode(current->parent);
        current->next = node;
        current = node;
      }
    }
    return bindOperators(head, level);
  }

 private:
  int takeBrace(RegexpNode* node, int open, int to, int* last) {
    int close = open + 1;
    int comma = -1;
    while (close < to && tokens_[close] != TokenBraceClose &&
           tokens_[close] != TokenLazyBraceClose) {
      if ((tokens_[close] & 0xFF) == ',') comma = close;
      ++close;
    }
    if (close >= to) return 0;
    const bool lazy = tokens_[close] == TokenLazyBraceClose;
    const int lower = readBound(tokens_, open + 1, comma >= 0 ? comma : close);
    if (comma >= 0 && comma == close - 1) {
      node->kind = lazy ? NodeLazyAtLeast : NodeAtLeast;
      node->upper = -1;
    } else {
      node->kind = lazy ? NodeLazyBetween : NodeBetween;
      node->upper = static_cast<int16_t>(comma >= 0 ? readBound(tokens_, comma + 1, close) : lower);
    }
    node->number = static_cast<int16_t>(lower);
    *last = close;
    return 1;
  }

  int takeClass(RegexpNode* node, int open, int to, int* last) {
    int close = open + 1;
    while (close < to && tokens_[close] != TokenClassClose) ++close;
    if (close >= to) return 0;
    node->kind = tokens_[open] == TokenNotClassOpen ? NodeNotClass : NodeClass;
    unsigned char* bitmap = new unsigned char[32]();
    node->value.bitmap = bitmap;
    for (int i = open + 1; i < close; ++i) {
      const int32_t t = tokens_[i];
      if (i + 1 < close && tokens_[i + 1] == TokenRange) {
        // The range stops before its second end, which the next round takes by itself.
        const int high = tokens_[i + 2] & 0xFF;
        for (int v = t & 0xFF; v < high; ++v) bitmapSet(bitmap, static_cast<unsigned char>(v));
        ++i;
        continue;
      }
      if (isCharToken(t)) {
        bitmapSet(bitmap, static_cast<unsigned char>(t));
      } else {
        addCategory(bitmap, t);
      }
    }
    noteStopBytes(node);
    *last = close;
    return 1;
  }

  int takeGroup(RegexpNode* node, int open, int to, int level, int* last) {
    int close = open + 1;
    for (int balance = 1; close < to; ++close) {
      if (tokens_[close] == TokenGroupOpen) ++balance;
      if (tokens_[close] == TokenGroupClose && --balance == 0) break;
    }
    if (close >= to) return 0;
    node->kind = NodeGroup;
    node->number = static_cast<int16_t>(re_.groupCount);
    if (re_.groupCount < MatchSlots) ++re_.groupCount;
    node->value.node = newEmptyNode(node);
    *last = close;
    return buildList(open + 1, close, node->value.node, level + 1, &node->value.node);
  }

  // Each operator takes the node directly before it as its operand, left to right.
  int bindOperators(RegexpNode** head, int level) {
    RegexpNode* beforePrev = nullptr;
    RegexpNode* prev = nullptr;
    int prevDepth = 0;  // depth of prev, known once prev is an operator bound here
    for (RegexpNode* p = *head; p; p = p->next) {
      if (!isOperatorKind(p->kind)) {
        beforePrev = prev;
        prev = p;
        prevDepth = 0;
        continue;
      }
      if (!prev) return 0;
      if (prevDepth == 0) prevDepth = subtreeDepth(prev);
      if (beforePrev) {
        beforePrev->next = p;
      } else {
        *head = p;
      }
      prev->next = nullptr;
      prev->parent = p;
      p->value.node = prev;
      prev = p;
      ++prevDepth;
      if (level + prevDepth > kMaxPatternNesting) return refuse("nested too deeply", -1);
    }
    return 1;
  }

  // Records why the pattern was refused, at token index `at` (-1: no place to name).
  int refuse(const char* reason, int at) {
    if (fault_) *fault_ = BodyFault{reason, at >= 0 && offsets_ ? offsets_[at] : -1};
    return 0;
  }

  Regexp& re_;
  const int32_t* tokens_;
  const int32_t* offsets_;
  BodyFault* fault_;
};

}  // namespace

RegexpNode* newEmptyNode(RegexpNode* parent) {
  RegexpNode* node = new RegexpNode{};
  node->kind = NodeEmpty;
  node->value.node = nullptr;
  node->upper = -1;
  node->memoSlot = -1;
  node->parent = parent;
  return node;
}

void freeNodeList(RegexpNode* node) {
  while (node) {
    RegexpNode* next = node->next;
    if (node->kind == NodeClass || node->kind == NodeNotClass) {
      delete[] node->value.bitmap;
    } else if (node->kind == NodeGroup || isOperatorKind(node->kind)) {
      freeNodeList(node->value.node);
    }
    delete[] node->follow;
    delete node;
    node = next;
  }
}

long nodeListBytes(const RegexpNode* node) {
  long bytes = 0;
  for (; node; node = node->next) {
    bytes += heapBlockBytes(sizeof(RegexpNode));
    if (node->kind == NodeClass || node->kind == NodeNotClass) {
      bytes += heapBlockBytes(32);
    } else if (node->kind == NodeGroup || isOperatorKind(node->kind)) {
      bytes += nodeListBytes(node->value.node);
    }
    if (node->follow) bytes += heapBlockBytes(32);
  }
  return bytes;
}

int buildPatternTree(Regexp& re, RegexpNode* root, const int32_t* tokens, int count,
                     const int32_t* offsets, BodyFault* fault) {
  TreeBuilder builder(re, tokens, offsets, fault);
  RegexpNode* first = newEmptyNode(nullptr);  // the top-level list has no parent
  root->value.node = first;
  return builder.buildList(0, count, first, 1, &root->value.node);
}

}  // namespace prismel
