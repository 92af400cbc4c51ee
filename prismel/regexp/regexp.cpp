// Construction and compilation of a Regexp: the delimiters and option letters, then the
// tokenizer, the tree builder and the hints that let the matcher reject positions early.
#include "prismel/regexp/regexp.h"

#include <cstring>

#include "prismel/regexp/first_set.h"
#include "prismel/regexp/match_memo.h"
#include "prismel/regexp/tokenizer.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {
namespace {

// The element every match must begin with, found through groups and "+" operands: a
// character, "^" or "\b"; 0 when there is none.
int32_t firstElementHint(const RegexpNode* node) {
  // Binding puts an operator in its operand's place in the list, so /(ab)+c/ leads from the root
  // group to "+", the inner group and then "a". A "*" or "?" ends the walk because it can match
  // nothing, and an alternative because either side may begin the match.
  while (node &&
         (node->kind == NodeGroup || node->kind == NodePlus || node->kind == NodeLazyPlus)) {
    node = node->value.node;
  }
  if (!node || node->kind != NodeElement) return 0;
  const int32_t code = node->value.code;
  if (code < 256 || code == ElementTextStart || code == ElementWordStart) return code;
  return 0;
}

}  // namespace

Regexp::Regexp(const char* pattern)
    : root(nullptr),
      backMatches(nullptr),
      ignoreCase(0),
      extended(0),
      anchored(0),
      failed(1),
      tokens(nullptr),
      cur(nullptr),
      end(nullptr),
      start(nullptr),
      backText(nullptr),
      firstHint(0),
      matches(nullptr),
      groupCount(0),
      firstSet{},
      useFirstSet(0),
      depth(0),
      steps(0),
      aborted(0),
      memo(nullptr),
      memoAllowed(1),
      memoAfterSteps(kMemoAfterSteps),
      memoState(0),
      memoFromStep(0),
      recordWrites(0),
      writeMask(0),
      finishAllowed(1),
      finishRefused(0),
      checkDepth(0),
      finishRep(nullptr),
      finishCall(0),
      finishAt(nullptr),
      finishEnd(nullptr),
      finishWrites(0),
      finishSteps(0),
      heldRep(nullptr),
      heldCall(0),
      heldAt(nullptr),
      heldListEnd(nullptr),
      heldListSteps(0),
      heldSteps(0),
      heldWrote(0),
      heldAboveWrote(0),
      heldDepth(0),
      heldWrites(0) {
  if (pattern) compile(pattern);
}

Regexp::~Regexp() {
  freeNodeList(root);
  delete[] tokens;
  delete memo;
}

namespace {

// Whether a node of the list (or below) reads the pattern's own groups ("\N") or sets slot 0
// ("\m", "\M").
int listRefusesFinish(const RegexpNode* n) {
  for (; n; n = n->next) {
    if (n->kind == NodeRef) return 1;
    if (n->kind == NodeElement &&
        (n->value.code == ElementMarkStart || n->value.code == ElementMarkEnd)) {
      return 1;
    }
    const bool hasOperand = n->kind == NodeGroup || (n->kind & 0xF000) == 0x1000;
    if (hasOperand && listRefusesFinish(n->value.node)) return 1;
  }
  return 0;
}

// Marks every node (at and below the list's) whose list holds a repetition followed by more
// nodes; 1 when the list itself holds one.
int markFinishLists(RegexpNode* head) {
  int holds = 0;
  for (RegexpNode* n = head; n; n = n->next) {
    const bool repetition = n->kind >= NodeStar && n->kind <= NodeLazyBetween;
    if (repetition && n->next) holds = 1;
    const bool hasOperand = n->kind == NodeGroup || (n->kind & 0xF000) == 0x1000;
    if (hasOperand) n->mayFinish = static_cast<uint8_t>(markFinishLists(n->value.node));
  }
  return holds;
}

// Marks RestKept on the repetitions (at and below the list's) that follow a node which is or
// holds a repetition; 1 when the list holds a repetition.
int markKeptRests(RegexpNode* head) {
  int holds = 0;
  for (RegexpNode* n = head; n; n = n->next) {
    const bool repetition = n->kind >= NodeStar && n->kind <= NodeLazyBetween;
    if (repetition && holds) n->restUse = RestKept;
    const bool hasOperand = n->kind == NodeGroup || (n->kind & 0xF000) == 0x1000;
    if ((hasOperand && markKeptRests(n->value.node)) || repetition) holds = 1;
  }
  return holds;
}

// Marks RestMet on the repetitions whose check's climb passes a list holding a RestKept node
// after the level it climbs from; metAbove tells whether the climb above this list does. Over
// alternatives it may mark more than the climb meets, which costs a little and changes nothing.
void markMetRests(RegexpNode* head, bool metAbove) {
  int keptAhead = 0;  // RestKept nodes after the one in hand
  for (const RegexpNode* n = head; n; n = n->next) keptAhead += n->restUse & RestKept;
  for (RegexpNode* n = head; n; n = n->next) {
    keptAhead -= n->restUse & RestKept;
    const bool met = keptAhead > 0 || metAbove;
    const bool repetition = n->kind >= NodeStar && n->kind <= NodeLazyBetween;
    if (repetition && met) n->restUse |= RestMet;
    const bool hasOperand = n->kind == NodeGroup || (n->kind & 0xF000) == 0x1000;
    if (hasOperand) markMetRests(n->value.node, met);
  }
}

}  // namespace

int Regexp::compile(const char* pattern) {
  delete memo;
  memo = nullptr;
  freeNodeList(root);
  root = nullptr;
  failed = 1;
  groupCount = 0;
  firstHint = 0;
  useFirstSet = 0;
  ignoreCase = 0;
  extended = 0;
  if (!pattern || pattern[0] != '/') return 0;
  const char* closing = std::strrchr(pattern + 1, '/');
  if (!closing) return 0;
  for (const char* option = closing + 1; *option; ++option) {
    if (*option == 'i') ignoreCase = 1;
    if (*option == 'x') extended = 1;
  }

  const unsigned char* body = reinterpret_cast<const unsigned char*>(pattern + 1);
  if (closing - (pattern + 1) > MaxPatternLength) return 0;
  const int length = static_cast<int>(closing - (pattern + 1));
  tokens = new int32_t[length + 1];
  root = newEmptyNode(nullptr);
  int count = 0;
  int ok = tokenizeBody(body, length, extended, tokens, &count);
  if (ok) {
    root->kind = NodeGroup;
    root->number = 0;
    groupCount = 1;
    ok = buildPatternTree(*this, root, tokens, count);
  }
  delete[] tokens;
  tokens = nullptr;
  if (!ok) {
    freeNodeList(root);
    root = nullptr;
    groupCount = 0;
    return 0;
  }
  firstHint = firstElementHint(root);
  finishRefused = listRefusesFinish(root);
  if (!finishRefused) {
    root->mayFinish = static_cast<uint8_t>(markFinishLists(root->value.node));
    markKeptRests(root->value.node);
    markMetRests(root->value.node, false);
  }
  computeFirstSet(*this);
  computeFollowSets(*this);
  failed = 0;
  return 1;
}

int Regexp::isValid() const { return failed == 0; }

void Regexp::setAnchored(int value) { anchored = value; }

long Regexp::compiledBytes() const { return heapBlockBytes(sizeof(Regexp)) + nodeListBytes(root); }

void Regexp::setBackReference(const char* text, const MatchRecord* record) {
  // Only the pointers are stored, and compile() leaves them in place, so the text and record must
  // outlive the matches that read them.
  backText = reinterpret_cast<const unsigned char*>(text);
  backMatches = record;
}

}  // namespace prismel
