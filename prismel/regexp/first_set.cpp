// The first-byte walk. It follows the pattern from its start over every node that may match
// without consuming (assertions, look-around, optional repetitions, alternatives) and unites the
// byte sets of the nodes it meets, until a node that must consume. On the way it notes what a
// skip must not pass over (anything that may write the record before the first byte) and what it
// cannot bound at all (back-references).
#include "prismel/regexp/first_set.h"

#include <cstring>

#include "prismel/regexp/element_bytes.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {
namespace {

// Patterns are nested at most as deep as the compiler allows; beyond this the walk gives up
// (every byte allowed) rather than recurse further.
constexpr int MaxAnalysisDepth = 200;

FirstBytes consuming(const ByteSet& set) { return FirstBytes{set, false, false, false}; }

FirstBytes matchesEmpty() {
  FirstBytes f{};
  f.set.clear();
  f.mayBeEmpty = true;
  return f;
}

FirstBytes unboundedBytes() {
  FirstBytes f{};
  f.set.fill();
  f.mayBeEmpty = true;
  f.unbounded = true;
  return f;
}

// Look-around leaves the position where it was; it is harmless when its operand is one item
// that can neither record positions nor run a continuation check.
bool isPlainItem(const RegexpNode* node) {
  if (!node) return false;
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

// A repetition that cannot succeed before its operand has matched once: the one-or-more forms
// and the counted forms with a lower bound above 0. The lazy "{n,}?" is one of them: it takes
// repetitions until it has n, and fails when the operand gives out before.
bool mustRepeat(const RegexpNode* node) {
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

FirstBytes elementFirst(int32_t code, bool ignoreCase) {
  ByteSet bytes;
  if (elementBytes(code, ignoreCase, &bytes)) return consuming(bytes);
  if (!isZeroWidthElement(code)) return unboundedBytes();
  FirstBytes f = matchesEmpty();
  f.mayWrite = code == ElementMarkStart || code == ElementMarkEnd;
  return f;
}

FirstBytes listFirst(const RegexpNode* p, bool ignoreCase, int depth);

FirstBytes nodeFirst(const RegexpNode* node, bool ignoreCase, int depth) {
  if (!node || depth > MaxAnalysisDepth) return unboundedBytes();
  switch (node->kind) {
    case NodeEmpty: return matchesEmpty();
    case NodeElement: return elementFirst(node->value.code, ignoreCase);
    case NodeClass:
    case NodeNotClass: {
      ByteSet bytes;
      itemBytes(node, ignoreCase, &bytes);
      return consuming(bytes);
    }
    case NodeGroup: {
      FirstBytes f = listFirst(node->value.node, ignoreCase, depth + 1);
      // A group that can succeed without consuming writes its slots at any position.
      if (f.mayBeEmpty && node->number != 0) f.mayWrite = true;
      return f;
    }
    case NodeAhead:
    case NodeNotAhead:
    case NodeBehind:
    case NodeNotBehind: {
      // They put the position back, so what follows them decides.
      FirstBytes f = matchesEmpty();
      f.mayWrite = !isPlainItem(node->value.node);
      return f;
    }
    case NodeAlternative: {
      FirstBytes f = nodeFirst(node->value.node, ignoreCase, depth + 1);
      f.mayBeEmpty = true;  // standing alone it succeeds also when its item does not
      return f;
    }
    default: {
      if (!isOperatorKind(node->kind)) return unboundedBytes();  // back-references
      // A repetition begins with its operand; giving back never goes before where it began.
      FirstBytes f = nodeFirst(node->value.node, ignoreCase, depth + 1);
      if (!mustRepeat(node)) f.mayBeEmpty = true;
      return f;
    }
  }
}

// Unites an item that may begin the step into *into; true when the item may match empty.
bool addItem(FirstBytes* into, const FirstBytes& item) {
  into->set.unite(item.set);
  into->unbounded = into->unbounded || item.unbounded;
  into->mayWrite = into->mayWrite || item.mayWrite;
  return item.mayBeEmpty;
}

FirstBytes listFirst(const RegexpNode* p, bool ignoreCase, int depth) {
  FirstBytes out = matchesEmpty();
  while (p && out.mayBeEmpty) {
    // Any alternative of a run, or the last one after it, may be the one that matches.
    bool stepMayBeEmpty = false;
    for (; p && p->kind == NodeAlternative; p = p->next)
      stepMayBeEmpty |= addItem(&out, nodeFirst(p->value.node, ignoreCase, depth + 1));
    if (!p) return out;  // no last alternative: the run may match nothing
    stepMayBeEmpty |= addItem(&out, nodeFirst(p, ignoreCase, depth + 1));
    p = p->next;
    out.mayBeEmpty = stepMayBeEmpty;
  }
  return out;
}

// What the matcher's continuation check runs after the repetition rep: climbing through every
// enclosing node, the rest of each list (a run of alternatives counts as its last one). The
// walk stops at the first part that must consume; false when none must, or one may write the
// record first or is unbounded.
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
    const FirstBytes rest = listFirst(p->next, re.ignoreCase != 0, 0);
    if (rest.unbounded || rest.mayWrite) return false;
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
    if ((k == NodeGroup || isOperatorKind(k)) && node->value.node)
      followSetsOfList(re, node->value.node, depth + 1);
  }
}

}  // namespace

FirstBytes firstBytesOfNode(const RegexpNode* node, bool ignoreCase) {
  return nodeFirst(node, ignoreCase, 0);
}

FirstBytes firstBytesOfList(const RegexpNode* first, bool ignoreCase) {
  return listFirst(first, ignoreCase, 0);
}

bool isZeroWidthElement(int32_t code) {
  switch (code) {
    case ElementTextStart:
    case ElementTextEnd:
    case ElementWordStart:
    case ElementWordEnd:
    case ElementNoWordBefore:
    case ElementMarkStart:
    case ElementMarkEnd: return true;
    default: return false;
  }
}

bool itemBytes(const RegexpNode* node, bool ignoreCase, ByteSet* out) {
  if (node->kind == NodeElement) return elementBytes(node->value.code, ignoreCase, out) != 0;
  if (node->kind != NodeClass && node->kind != NodeNotClass) return false;
  *out = ByteSet::fromBitmap(node->value.bitmap);
  if (node->kind == NodeNotClass) out->invert();
  return true;
}

void computeFollowSets(Regexp& re) {
  if (re.root) followSetsOfList(re, re.root, 0);
}

void computeFirstSet(Regexp& re) {
  std::memset(re.firstSet, 0, sizeof re.firstSet);
  re.useFirstSet = 0;
  if (!re.root) return;
  const FirstBytes bytes = nodeFirst(re.root, re.ignoreCase != 0, 0);
  if (bytes.unbounded || bytes.mayWrite || bytes.mayBeEmpty) return;
  bytes.set.toBitmap(re.firstSet);
  re.useFirstSet = 1;
}

}  // namespace prismel
