// Works out what the first consumed byte of a match can be. The walk follows the pattern from
// its start over every node that may match without consuming (assertions, look-around,
// optional repetitions, alternatives) and unites the byte sets of the nodes it meets, until a
// node that must consume. Anything whose effect it cannot bound gives up: back-references,
// marks, groups that can succeed empty, look-around holding more than a plain item.
#include "prismel/regexp/first_set.h"

#include <array>
#include <cstring>

#include "prismel/regexp/char_class.h"
#include "prismel/regexp/element_bytes.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {
namespace {

struct FirstBytes {
  ByteSet set;
  bool mayBeEmpty;  // the item may match without consuming the byte at its start
  bool unknown;     // no bound: the matcher must attempt every position
};

FirstBytes nothingYet() {
  FirstBytes f;
  f.set.clear();
  f.mayBeEmpty = false;
  f.unknown = false;
  return f;
}

// Look-around leaves the position where it was; it is harmless when its operand is one item
// that can neither record positions nor run a continuation check.
bool isPlainItem(const RegexpNode* node) {
  switch (node->kind) {
    case NodeEmpty:
    case NodeClass:
    case NodeNotClass: return true;
    case NodeElement:
      return node->value.code != ElementMarkStart && node->value.code != ElementMarkEnd;
    case NodeAlternative: return isPlainItem(node->value.node);
    default: return false;
  }
}

bool mustMatchOperandFirst(const RegexpNode* node) {
  switch (node->kind) {
    case NodePlus:
    case NodeLazyPlus: return true;
    case NodeAtLeast:
    case NodeBetween:
    case NodeLazyAtLeast:
    case NodeLazyBetween: return node->number > 0;
    default: return false;
  }
}

void analyseList(const Regexp& re, const RegexpNode* first, FirstBytes& out);

void analyseNode(const Regexp& re, const RegexpNode* node, FirstBytes& out) {
  out = nothingYet();
  switch (node->kind) {
    case NodeEmpty: out.mayBeEmpty = true; return;
    case NodeElement: {
      const int code = node->value.code;
      if (code == ElementMarkStart || code == ElementMarkEnd) {
        out.unknown = true;
      } else if (code == ElementTextStart || code == ElementTextEnd || code == ElementWordStart ||
                 code == ElementWordEnd || code == ElementNoWordBefore) {
        out.mayBeEmpty = true;
      } else {
        elementBytes(code, re.ignoreCase != 0, &out.set);
      }
      return;
    }
    case NodeClass: out.set = ByteSet::fromBitmap(node->value.bitmap); return;
    case NodeNotClass:
      out.set = ByteSet::fromBitmap(node->value.bitmap);
      for (uint64_t& word : out.set.bits) word = ~word;
      return;
    case NodeGroup:
      analyseList(re, node->value.node, out);
      // A group that can succeed without consuming writes its slots at any position.
      if (out.mayBeEmpty && node->number != 0) out.unknown = true;
      return;
    case NodeAhead:
    case NodeNotAhead:
    case NodeBehind:
    case NodeNotBehind:
      out.mayBeEmpty = true;
      out.unknown = !isPlainItem(node->value.node);
      return;
    case NodeAlternative:
      analyseNode(re, node->value.node, out);
      out.mayBeEmpty = true;  // standing alone it succeeds also when its item does not
      return;
    case NodeRef:
    case NodeOtherRef: out.unknown = true; return;
    default:  // the repetitions
      analyseNode(re, node->value.node, out);
      if (!mustMatchOperandFirst(node)) out.mayBeEmpty = true;
      return;
  }
}

void unite(FirstBytes& into, const FirstBytes& item) {
  into.set.unite(item.set);
  into.unknown = into.unknown || item.unknown;
}

// A list is walked as the matcher's sequence walks it: a run of alternatives and the last
// alternative after it are one step, and any of them may be the one that matches.
void analyseList(const Regexp& re, const RegexpNode* first, FirstBytes& out) {
  out = nothingYet();
  out.mayBeEmpty = true;
  const RegexpNode* p = first;
  while (p && out.mayBeEmpty && !out.unknown) {
    FirstBytes item;
    if (p->kind != NodeAlternative) {
      analyseNode(re, p, item);
      unite(out, item);
      out.mayBeEmpty = item.mayBeEmpty;
      p = p->next;
      continue;
    }
    bool stepMayBeEmpty = false;
    while (p && p->kind == NodeAlternative) {
      analyseNode(re, p->value.node, item);
      unite(out, item);
      stepMayBeEmpty = stepMayBeEmpty || item.mayBeEmpty;
      p = p->next;
    }
    if (p) {
      analyseNode(re, p, item);  // the last alternative
      unite(out, item);
      stepMayBeEmpty = stepMayBeEmpty || item.mayBeEmpty;
      p = p->next;
    } else {
      stepMayBeEmpty = true;  // no last alternative: the run may match nothing
    }
    out.mayBeEmpty = stepMayBeEmpty;
  }
}

// What the matcher's continuation check runs after the repetition rep: climbing through every
// enclosing node, the rest of each list (a run of alternatives counts as its last one). The
// walk stops at the first part that must consume; false when none must, or one is unbounded.
bool continuationFirst(const Regexp& re, const RegexpNode* rep, ByteSet* set) {
  set->clear();
  int guard = 0;
  for (const RegexpNode* p = rep; p; p = p->parent) {
    if (++guard > 1000) return false;
    if (p->kind == NodeAlternative) {
      while (p->next && p->next->kind == NodeAlternative) p = p->next;
      if (!p->next) continue;  // the run ends its list: climb on from its last alternative
      p = p->next;
    }
    if (!p->next) continue;
    FirstBytes rest;
    analyseList(re, p->next, rest);
    if (rest.unknown) return false;
    set->unite(rest.set);
    if (!rest.mayBeEmpty) return true;
  }
  return false;
}

void followSetsOfList(Regexp& re, RegexpNode* node, int depth) {
  for (; node && depth < 1000; node = node->next) {
    const uint16_t k = node->kind;
    if (k == NodeStar || k == NodePlus || k == NodeLazyStar || k == NodeLazyPlus) {
      ByteSet set;
      if (continuationFirst(re, node, &set)) {
        node->follow = new unsigned char[32];
        set.toBitmap(node->follow);
      }
    }
    if ((k == NodeGroup || (k >= 0x1001 && k <= 0x1FFF)) && node->value.node)
      followSetsOfList(re, node->value.node, depth + 1);
  }
}

}  // namespace

void computeFollowSets(Regexp& re) {
  if (re.root) followSetsOfList(re, re.root, 0);
}

void computeFirstSet(Regexp& re) {
  std::memset(re.firstSet, 0, sizeof re.firstSet);
  re.useFirstSet = 0;
  if (!re.root) return;
  FirstBytes bytes;
  analyseNode(re, re.root, bytes);
  if (bytes.unknown || bytes.mayBeEmpty) return;
  bytes.set.toBitmap(re.firstSet);
  re.useFirstSet = 1;
}

}  // namespace prismel
