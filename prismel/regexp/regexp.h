// Regular expressions of the colour set: the pattern dialect compiled into a tree of nodes, and
// a direct recursive matcher over it. File types, first lines and every highlighting rule are
// written in this dialect; the highlighter runs the start patterns at every column of a line,
// so a position that cannot begin a match is rejected before any other work.
#pragma once

#include <cstdint>

namespace prismel {

// Slots of a match record: slot 0 and the groups 1 to 15; later groups record no positions.
constexpr int MatchSlots = 16;
// Record offsets are signed 16-bit, so no text (a line, a file name) is matched beyond this many
// bytes, and no line handed to the rules is longer.
constexpr int LongestLine = 32767;

// Positions of one match, in bytes from the start of the matched text; -1 when unset.
// Slot 0 is the whole match (or what "\m" and "\M" made of it), slots 1 to 15 the groups in the
// order of their "(". The caller owns the record; a match call only writes it.
struct MatchRecord {
  int16_t starts[MatchSlots];
  int16_t ends[MatchSlots];
  int32_t count;  // the expression's groupCount, written by every call that gets past its checks
};

// Node kinds. The operator kinds are exactly the codes 0x1001 to 0x1FFF.
enum RegexpNodeKind : uint16_t {
  NodeEmpty = 0x2001,
  NodeElement = 0x2002,
  NodeClass = 0x2003,
  NodeNotClass = 0x2004,
  NodeGroup = 0x2005,
  NodeStar = 0x1001,
  NodePlus = 0x1002,
  NodeOptional = 0x1003,
  NodeLazyStar = 0x1004,
  NodeLazyPlus = 0x1005,
  NodeLazyOptional = 0x1006,
  NodeAtLeast = 0x1007,
  NodeBetween = 0x1008,
  NodeLazyAtLeast = 0x1009,
  NodeLazyBetween = 0x100A,
  NodeAlternative = 0x100B,
  NodeBehind = 0x1100,
  NodeNotBehind = 0x1200,
  NodeAhead = 0x1300,
  NodeNotAhead = 0x1400,
  NodeOtherRef = 0x2100,
  NodeRef = 0x2200,
};

// Element codes held by NodeElement besides the characters 0 to 255.
enum RegexpElement : int32_t {
  ElementAny = 0x4000,           // "."
  ElementTextStart = 0x4001,     // "^"
  ElementTextEnd = 0x4002,       // "$"
  ElementDigit = 0x4003,         // "\d"
  ElementNotDigit = 0x4004,      // "\D"
  ElementWord = 0x4005,          // "\w"
  ElementNotWord = 0x4006,       // "\W"
  ElementSpace = 0x4007,         // "\s"
  ElementNotSpace = 0x4008,      // "\S"
  ElementUpper = 0x4009,         // "\u"
  ElementLower = 0x400A,         // "\l"
  ElementWordStart = 0x400B,     // "\b"
  ElementWordEnd = 0x400C,       // "\B"
  ElementNoWordBefore = 0x400D,  // "\c"
  ElementMarkStart = 0x400E,     // "\m"
  ElementMarkEnd = 0x400F,       // "\M"
};

// Longest pattern body (between the delimiters) that compiles; a longer one is refused like a
// malformed one. The compiled tree takes some 70 bytes per body byte, so this bounds one pattern
// at about 2 MB (compiledBytes tells), and no text a pattern is matched against is longer.
constexpr int MaxPatternLength = 32767;

struct RegexpNode;
class MatchMemo;

enum RestUse : uint8_t { RestKept = 1, RestMet = 2 };

union RegexpNodeValue {
  int32_t code;           // NodeElement: element code; NodeRef, NodeOtherRef: group number
  unsigned char* bitmap;  // NodeClass, NodeNotClass: owned 32-byte bitmap
  RegexpNode* node;       // NodeGroup: owned first node of its list; operators: owned operand
};

struct RegexpNode {
  uint16_t kind;
  // A group or look-around whose list holds a repetition with nodes after it, in a pattern the
  // matcher may finish early (see Regexp::finishEnd); 0 elsewhere.
  uint8_t mayFinish;
  // NodeClass, NodeNotClass: the bytes that end a run of the class, when there are one to three
  // of them (a run is then scanned eight bytes a step); stopCount 0 otherwise.
  uint8_t stopCount;
  uint8_t stopBytes[3];
  // Repetitions, in a pattern whose checks may take a known rest (Regexp::heldRep): RestKept when
  // the node follows, in its list, a node that is or holds a repetition (a check of that one
  // climbs through it), so that its held check is kept; RestMet when its own check's climb
  // passes a list that holds a RestKept one. 0 elsewhere.
  uint8_t restUse;
  RegexpNodeValue value;
  int16_t number;      // group: group number; counted repetition: lower bound; look-behind: N
  int16_t upper;       // counted repetition: upper bound, -1 when there is none
  int16_t memoSlot;    // repetition: its number in the pattern's MatchMemo, -1 before one is made
  RegexpNode* parent;  // the group or operator holding this node's list; null in the top list
  RegexpNode* next;    // owned next node of the same list
  // "*" and "+", greedy or lazy: owned 32-byte set of the bytes the rest of the pattern must
  // begin with where the repetition stops, null when there is no such bound (see first_set.h).
  unsigned char* follow;
};

class Regexp {
 public:
  // Null: an empty expression that matches nothing until compiled. Otherwise compiles at once.
  explicit Regexp(const char* pattern = nullptr);
  ~Regexp();
  Regexp(const Regexp&) = delete;
  Regexp& operator=(const Regexp&) = delete;

  // Compiles "/body/options" (NUL-terminated), replacing any earlier tree. 1 on success, 0 when
  // the pattern is malformed, nested too deeply or its body is longer than MaxPatternLength; the
  // expression then matches nothing.
  int compile(const char* pattern);
  // 1 when the last compilation succeeded.
  int isValid() const;
  // 1: a match is tried at the given position only; 0: it is searched forward.
  void setAnchored(int value);
  // Heap bytes this expression holds (itself and its compiled tree, with the allocator's
  // bookkeeping of each block), for owners that bound what they keep. The match memo is left
  // out: it is made only while matching and all memos together have their own bound.
  long compiledBytes() const;

  // Tries the NUL-terminated text from its first byte (searching forward unless anchored).
  // 1 when it matched, with the positions in the record; 0 otherwise.
  int match(const char* text, MatchRecord* record);
  // Tries from pos within [textStart, textEnd). anchoring -1 keeps `anchored`, 0 searches
  // forward, any other value tries pos only; the override lasts for this call alone. Texts are
  // looked at up to 32767 bytes from textStart, since the record holds 16-bit offsets. Matching
  // allocates nothing; a call whose recursion or work would pass the matcher's fixed limits
  // (patterns whose backtracking explodes) gives up and reports no match.
  int matchFrom(const char* pos, const char* textStart, const char* textEnd, MatchRecord* record,
                int anchoring);
  // The text and record that "\yN" reads; both borrowed, in effect until set again.
  void setBackReference(const char* text, const MatchRecord* record);

  RegexpNode* root;
  const MatchRecord* backMatches;
  int32_t ignoreCase;
  int32_t extended;
  int32_t anchored;
  int32_t failed;
  int32_t* tokens;
  const unsigned char* cur;
  const unsigned char* end;
  const unsigned char* start;
  const unsigned char* backText;
  int32_t firstHint;
  MatchRecord* matches;
  int32_t groupCount;

  // Bytes that can stand at a position where a match begins (bit v of byte v / 8), valid when
  // useFirstSet is 1: the pattern must consume a byte there before it can write anything.
  // Clearing useFirstSet also stops the repetitions from using their follow sets, so that every
  // byte-set shortcut can be checked against full attempts at once.
  unsigned char firstSet[32];
  int32_t useFirstSet;
  // Guards of one match call: recursion depth, work done, and whether either limit was hit.
  int32_t depth;
  int32_t steps;
  int32_t aborted;

  // The memo of match_memo.h: owned, made when a call first needs it (once memoAfterSteps steps
  // are spent, kMemoAfterSteps unless a test wants it at once). memoAllowed 0 keeps it
  // from being used (so that it can be checked against full walks); memoState is 1 while the
  // call in progress uses it, -1 when it cannot, 0 before it is needed; memoFromStep is the step
  // count at the call's start. recordWrites counts writes to the record, so that a check
  // that wrote nothing is known to change nothing when skipped, and writeMask which slots a run of
  // repeats wrote.
  MatchMemo* memo;
  int32_t memoAllowed;
  int32_t memoAfterSteps;  // steps a call spends before it uses the memo
  int32_t memoState;
  int32_t memoFromStep;
  uint32_t recordWrites;
  uint32_t writeMask;  // the slots written since the memo last looked (MatchMemo::RunEffect)

  // A pattern that reads none of its own groups ("\N") and leaves slot 0 to its root group (no
  // "\m" or "\M") matches what follows a repetition in its list the same way, with the same
  // writes, wherever it is matched from the same position. So when the outermost continuation
  // check of a repetition holds, the walk after it takes the end of that list the check reached
  // (finishEnd) instead of matching the list's rest a second time; what encloses the list runs as
  // before. The steps are charged as that second run would have spent them, so it is taken only
  // where that run would have spent exactly what the check did: no memo in use, no guard
  // reached; and only when the climb above the list wrote nothing, so that the record still holds
  // what the list's rest wrote last. finishAllowed 0 turns this off, so that it can be checked
  // against full walks.
  int32_t finishAllowed;
  int32_t finishRefused;        // 1 when the pattern reads its own groups or sets slot 0 itself
  int32_t checkDepth;           // continuation checks in progress
  const RegexpNode* finishRep;  // the repetition after whose match its list ends early, or null
  uint64_t finishCall;          // the match call that noted it
  const unsigned char* finishAt;
  const unsigned char* finishEnd;
  uint32_t finishWrites;  // recordWrites when the check held: nothing may be written after it
  int32_t finishSteps;    // what the check spent on the list's rest

  // The same holds for a check itself: what remains of a check's climb after a repetition that
  // matched depends on that repetition and the position alone. So the last check of a RestKept
  // repetition that held keeps what the rest after it took (heldRep at heldAt), and a later check
  // of the same call that finds that repetition matched at that position in the list it climbs (a
  // chain of repetitions, each checked within the check of the one before), or is that repetition's
  // check there again, holds at once, charged those steps, on the conditions of finishEnd (and
  // under finishAllowed). A rest that wrote to the record is taken only while the record is as
  // the check left it, and only from the same depth or above it.
  const RegexpNode* heldRep;
  uint64_t heldCall;
  const unsigned char* heldAt;
  const unsigned char* heldListEnd;  // where the rest of heldRep's own list ended
  int32_t heldListSteps;             // what that list took
  int32_t heldSteps;                 // what the whole rest of the climb took
  int32_t heldWrote;                 // whether that rest wrote to the record
  int32_t heldAboveWrote;            // whether its part above heldRep's own list wrote
  int32_t heldDepth;
  uint32_t heldWrites;  // recordWrites when the check held
};

}  // namespace prismel
