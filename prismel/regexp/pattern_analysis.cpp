// The analyses of pattern_analysis.h over the compiled node tree of a pattern. What a match or
// the rest after a repetition can begin with comes from the one first-byte walk (first_set.h);
// byte classes and case folding are those of char_class.h (code page 866 letters are letters
// and word characters).
#include "prismel/regexp/pattern_analysis.h"

#include <array>
#include <string>

#include "prismel/regexp/char_class.h"
#include "prismel/regexp/first_set.h"
#include "prismel/regexp/regexp.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {

namespace {

// Patterns are nested at most as deep as the compiler allows; beyond this the analysis gives up
// (every byte allowed) rather than recurse further.
constexpr int MaxAnalysisDepth = 200;

}  // namespace

void anchoredStartBytes(Regexp& re, ByteSet* out) {
  if (!re.isValid() || !re.root) {
    out->clear();
    return;
  }
  const FirstBytes f = firstBytesOfNode(re.root, re.ignoreCase != 0);
  // A pattern that can match the empty text matches whatever the byte is.
  if (f.mayBeEmpty)
    out->fill();
  else
    *out = f.set;
}

// Clears from *flags what the nodes of the list (and below) rule out.
static void repeatsOfList(const RegexpNode* n, int depth, int* flags) {
  for (; n && *flags; n = n->next) {
    if (depth > MaxAnalysisDepth) {
      *flags = 0;
      return;
    }
    switch (n->kind) {
      case NodeElement:
        if (n->value.code == ElementMarkStart || n->value.code == ElementMarkEnd)
          *flags &= ~SearchHitRepeats;
        break;
      case NodeRef:
      case NodeOtherRef: *flags = 0; return;
      case NodeEmpty:
      case NodeClass:
      case NodeNotClass: break;
      case NodeGroup:
        if (n->number != 0) *flags &= ~SearchHitRepeats;
        repeatsOfList(n->value.node, depth + 1, flags);
        break;
      default:
        if (n->kind >= 0x1001 && n->kind <= 0x1FFF)
          repeatsOfList(n->value.node, depth + 1, flags);
        else
          *flags = 0;
    }
  }
}

int searchRepeats(Regexp& re) {
  if (!re.isValid() || !re.root) return 0;
  int flags = SearchMissRepeats | SearchHitRepeats;
  if (re.groupCount != 1) flags &= ~SearchHitRepeats;
  repeatsOfList(re.root, 0, &flags);
  return flags;
}

int literalText(Regexp& re, std::string* text, int* groupOne, int* orLineEnd) {
  if (!re.isValid() || !re.root || re.root->kind != NodeGroup || re.ignoreCase) return 0;
  const RegexpNode* n = re.root->value.node;
  *groupOne = 0;
  *orLineEnd = 0;
  text->clear();
  // c|$: the alternative's item, then "$" as the last alternative and nothing after it.
  if (n && n->kind == NodeAlternative && n->value.node && n->value.node->kind == NodeElement &&
      n->value.node->value.code >= 0 && n->value.node->value.code <= 255 && n->next &&
      n->next->kind == NodeElement && n->next->value.code == ElementTextEnd && !n->next->next) {
    if (re.groupCount != 1) return 0;
    *text += static_cast<char>(n->value.node->value.code);
    *orLineEnd = 1;
    return 1;
  }
  if (n && n->kind == NodeGroup && !n->next && n->number == 1) {
    *groupOne = 1;
    n = n->value.node;
  }
  if (re.groupCount != 1 + *groupOne) return 0;
  for (; n; n = n->next) {
    if (n->kind != NodeElement || n->value.code < 0 || n->value.code > 255) return 0;
    *text += static_cast<char>(n->value.code);
  }
  return text->empty() ? 0 : 1;
}

static bool consumedBytes(const RegexpNode* n, bool ignoreCase, ByteSet* out, int depth);

// Adds every byte a match of the list from n on can consume to *out; false when that is not
// known (a back-reference consumes whatever the text held).
static bool listConsumedBytes(const RegexpNode* n, bool ignoreCase, ByteSet* out, int depth) {
  for (; n; n = n->next)
    if (!consumedBytes(n, ignoreCase, out, depth)) return false;
  return true;
}

static bool consumedBytes(const RegexpNode* n, bool ignoreCase, ByteSet* out, int depth) {
  if (depth > MaxAnalysisDepth) return false;
  ByteSet s;
  switch (n->kind) {
    case NodeEmpty:
    case NodeAhead:
    case NodeNotAhead:
    case NodeBehind:
    case NodeNotBehind: return true;  // nothing, or only looked at
    case NodeElement:
      if (isZeroWidthElement(n->value.code)) return true;
      [[fallthrough]];
    case NodeClass:
    case NodeNotClass:
      if (!itemBytes(n, ignoreCase, &s)) return false;
      out->unite(s);
      return true;
    case NodeRef:
    case NodeOtherRef: return false;
    default:
      if (n->kind != NodeGroup && !isOperatorKind(n->kind)) return false;
      return listConsumedBytes(n->value.node, ignoreCase, out, depth + 1);
  }
}

static bool within(const ByteSet& inner, const ByteSet& outer) {
  for (int i = 0; i < 4; ++i)
    if (inner.bits[i] & ~outer.bits[i]) return false;
  return true;
}

// n is "*" or "+" (greedy or lazy) whose operand consumes only bytes of *run (a single byte item,
// or a group of items of those bytes), and what follows it (n's list, then rests[levels - 1] ..
// rests[0], the rests of the lists it stands in) must begin with a byte of *need: 1 then. 0 when
// n is no such repetition or what follows may match without a byte. With passRunItems, further
// items that consume only bytes of *run are passed over first: a match then has only bytes of
// *run up to where the rest begins (which tells something only when *need is outside *run).
static int repetitionThenRest(const RegexpNode* n, const RegexpNode* const* rests, int levels,
                              bool ignoreCase, ByteSet* run, ByteSet* need, bool passRunItems,
                              int* atEnd = nullptr) {
  if (!n) return 0;
  if (n->kind != NodeStar && n->kind != NodePlus && n->kind != NodeLazyStar &&
      n->kind != NodeLazyPlus)
    return 0;
  const RegexpNode* operand = n->value.node;
  run->clear();
  if (!operand || operand->next || !consumedBytes(operand, ignoreCase, run, 0)) return 0;
  const RegexpNode* after = n->next;
  for (ByteSet bytes; passRunItems && after; after = after->next) {
    if (after->kind == NodeElement && after->value.code == ElementTextEnd) break;
    bytes.clear();
    if (!consumedBytes(after, ignoreCase, &bytes, 0) || !within(bytes, *run)) break;
  }
  need->clear();
  if (atEnd) {
    // "$" and nothing after it, in its list or in any list around it.
    bool endAlone =
        after && after->kind == NodeElement && after->value.code == ElementTextEnd && !after->next;
    for (int i = 0; i < levels && endAlone; ++i) endAlone = rests[i] == nullptr;
    *atEnd = endAlone ? 1 : 0;
    if (endAlone) return 1;
  }
  FirstBytes rest = firstBytesOfList(after, ignoreCase);
  need->unite(rest.set);
  for (int i = levels - 1; i >= 0 && rest.mayBeEmpty; --i) {
    rest = firstBytesOfList(rests[i], ignoreCase);
    need->unite(rest.set);
  }
  return rest.mayBeEmpty ? 0 : 1;
}

int skipThenNeed(Regexp& re, ByteSet* skip, ByteSet* need, int* atEnd) {
  if (atEnd) *atEnd = 0;
  if (!re.isValid() || !re.root || re.root->kind != NodeGroup) return 0;
  const bool ignoreCase = re.ignoreCase != 0;
  // The repetition may stand inside groups, as in /\b([\w.]+)\s*=/: what follows it is then the
  // rest of each list entered, innermost first.
  const RegexpNode* rests[MaxAnalysisDepth];
  int levels = 0;
  const RegexpNode* n = re.root->value.node;
  for (;;) {
    while (n && n->kind == NodeElement && isZeroWidthElement(n->value.code)) n = n->next;
    if (!n || n->kind != NodeGroup) break;
    if (levels >= MaxAnalysisDepth) return 0;
    rests[levels++] = n->next;
    n = n->value.node;
  }
  if (!repetitionThenRest(n, rests, levels, ignoreCase, skip, need, true, atEnd)) return 0;
  for (int i = 0; i < 4; ++i)
    if (need->bits[i] & skip->bits[i]) return 0;
  return 1;
}

// A zero-width element other than the marks, or a look-around: nodes that consume nothing.
static bool passesOver(const RegexpNode* n) {
  if (n->kind == NodeElement) return isZeroWidthElement(n->value.code);
  return n->kind == NodeAhead || n->kind == NodeNotAhead || n->kind == NodeBehind ||
         n->kind == NodeNotBehind;
}

int afterFirstByte(Regexp& re, ByteSet* skip, ByteSet* need) {
  if (!re.isValid() || !re.root || re.root->kind != NodeGroup) return 0;
  const bool ignoreCase = re.ignoreCase != 0;
  // What follows the first item, innermost list first: the rest of each list entered.
  const RegexpNode* rests[MaxAnalysisDepth];
  int levels = 0;
  const RegexpNode* n = re.root->value.node;
  for (;;) {
    while (n && n->kind == NodeElement && isZeroWidthElement(n->value.code) &&
           n->value.code != ElementMarkStart && n->value.code != ElementMarkEnd)
      n = n->next;
    if (!n || levels >= MaxAnalysisDepth) return 0;
    rests[levels++] = n->next;
    if (n->kind != NodeGroup) break;
    n = n->value.node;
  }
  ByteSet first;
  if (!itemBytes(n, ignoreCase, &first)) return 0;
  skip->clear();
  // A repetition of a single byte item as the next consuming node of the innermost rest.
  const RegexpNode* r = rests[levels - 1];
  while (r && passesOver(r)) r = r->next;
  if (r &&
      (r->kind == NodeStar || r->kind == NodePlus || r->kind == NodeLazyStar ||
       r->kind == NodeLazyPlus) &&
      r->value.node && itemBytes(r->value.node, ignoreCase, skip)) {
    rests[levels - 1] = r->next;
  } else {
    skip->clear();
  }
  need->clear();
  for (int i = levels - 1; i >= 0; --i) {
    const FirstBytes rest = firstBytesOfList(rests[i], ignoreCase);
    need->unite(rest.set);
    if (!rest.mayBeEmpty) {
      for (int k = 0; k < 4; ++k)
        if (need->bits[k] & skip->bits[k]) return 0;  // the repetition could stop early
      return 1;
    }
  }
  return 0;  // the match may end after its first byte (or its repetition)
}

// A node that, tried at a position, either consumes one byte of *bytes or (for "$") matches only
// at the text end, and writes nothing either way.
static bool plainStart(const RegexpNode* n, bool ignoreCase, ByteSet* bytes, bool* atEnd) {
  if (n->kind == NodeElement && n->value.code == ElementTextEnd) {
    *atEnd = true;
    return true;
  }
  ByteSet s;
  if (!itemBytes(n, ignoreCase, &s)) return false;
  bytes->unite(s);
  return true;
}

// Whether matching the list from n can write nothing to the record: no group, no mark.
static bool writesNothing(const RegexpNode* n, int depth) {
  if (depth > MaxAnalysisDepth) return false;
  for (; n; n = n->next) {
    if (n->kind == NodeGroup) return false;
    if (n->kind == NodeElement &&
        (n->value.code == ElementMarkStart || n->value.code == ElementMarkEnd))
      return false;
    const bool hasOperand = (n->kind >= 0x1001 && n->kind <= 0x1FFF);
    if (hasOperand && !writesNothing(n->value.node, depth + 1)) return false;
  }
  return true;
}

int searchStartBytes(Regexp& re, ByteSet* out, int* atEnd) {
  if (!re.isValid() || !re.root) return 0;
  // Groups write their slots only when they succeed, and a repetition that must match once fails
  // when its first operand fails: descending through them keeps the guarantee.
  const RegexpNode* n = re.root;
  for (int guard = 0; n && guard < MaxAnalysisDepth; ++guard) {
    if (n->kind == NodeGroup) {
      n = n->value.node;
    } else if (n->kind == NodePlus || n->kind == NodeLazyPlus) {
      n = n->value.node;
    } else {
      break;
    }
  }
  // A look-around whose operand records nothing (no group, no mark) leaves no trace when the
  // attempt then fails: what follows it decides, at the same position.
  while (n && passesOver(n) && n->kind != NodeElement && writesNothing(n->value.node, 0))
    n = n->next;
  if (!n) return 0;
  const bool ignoreCase = re.ignoreCase != 0;
  out->clear();
  bool end = false;
  if (n->kind == NodeAlternative) {
    // X|Y|...|Z of plain items: each fails in turn, so the whole attempt fails.
    for (; n && n->kind == NodeAlternative; n = n->next)
      if (!n->value.node || !plainStart(n->value.node, ignoreCase, out, &end)) return 0;
    if (!n || !plainStart(n, ignoreCase, out, &end)) return 0;
  } else if (!plainStart(n, ignoreCase, out, &end)) {
    return 0;
  }
  *atEnd = end ? 1 : 0;
  return 1;
}

int prefixThenRun(Regexp& re, int* offset, ByteSet* run, ByteSet* need) {
  if (!re.isValid() || !re.root || re.root->kind != NodeGroup) return 0;
  const bool ignoreCase = re.ignoreCase != 0;
  const RegexpNode* rests[MaxAnalysisDepth];
  int levels = 0;
  int fixed = 0;
  ByteSet item;
  const RegexpNode* n = re.root->value.node;
  for (int guard = 0; guard < 4 * MaxAnalysisDepth; ++guard) {
    if (!n) {
      if (levels == 0) return 0;
      n = rests[--levels];
      continue;
    }
    if (n->kind == NodeElement && isZeroWidthElement(n->value.code)) {
      n = n->next;
      continue;
    }
    if (passesOver(n)) {
      n = n->next;
      continue;
    }
    if (itemBytes(n, ignoreCase, &item)) {
      ++fixed;
      n = n->next;
      continue;
    }
    if (n->kind == NodeGroup) {
      if (levels >= MaxAnalysisDepth) return 0;
      rests[levels++] = n->next;
      n = n->value.node;
      continue;
    }
    break;
  }
  if (!repetitionThenRest(n, rests, levels, ignoreCase, run, need, false)) return 0;
  *offset = fixed;
  return 1;
}

// Steps of the walk below: each one enters a group or repetition or passes a zero-width element,
// and real patterns take a handful. A walk cut short only misses a need, which leaves a rule a
// candidate in more contexts, never fewer, so the bound keeps the result right.
constexpr int StartNeedSteps = 200;

StartNeeds startNeeds(const Regexp& re) {
  StartNeeds needs;
  const RegexpNode* n = re.root;
  for (int step = 0; n && step < StartNeedSteps; ++step) {
    if (n->kind == NodeGroup || n->kind == NodePlus || n->kind == NodeLazyPlus) {
      n = n->value.node;
      continue;
    }
    if (n->kind != NodeElement) break;
    const int32_t code = n->value.code;
    if (code == ElementTextStart)
      needs.lineStart = true;
    else if (code == ElementWordStart || code == ElementNoWordBefore)
      needs.noWordBefore = true;
    else if (code != ElementMarkStart && code != ElementMarkEnd)
      break;
    // Zero-width elements leave the position: the next one is tested at the same column.
    n = n->next;
  }
  return needs;
}

}  // namespace prismel
