// The matcher: a direct recursive walk of the node tree. Nodes that matched stay matched;
// only repetitions look ahead, with a continuation check that runs the rest of the pattern
// from where the repetition would stop, and give back one byte at a time until it holds.
//
// Two guards keep any pattern and text from taking the process down: a depth counter bounds
// the recursion (the stack), and a step budget bounds the work of one call. Every continuation
// check reruns the repetitions after it, each with checks of its own, so the work grows with
// the text length to the power of the number of repetitions, and doubles with each repetition
// in a row even when nothing is given back. A call that hits either limit reports no match.
// Where a rerun would go exactly as a check that held already went, the matcher takes what that
// check found (Regexp::finishEnd, Regexp::heldRep) and charges the steps the rerun would have
// spent, so that both limits trip where they would.
#include <algorithm>
#include <bit>
#include <cstring>

#include "prismel/regexp/char_class.h"
#include "prismel/regexp/match_memo.h"
#include "prismel/regexp/match_work.h"
#include "prismel/regexp/regexp.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {
namespace {

// Nested node matches one call may have in progress. A tree is at most kMaxPatternNesting
// deep; the rest of the allowance is for continuation checks, which nest once per repetition
// that is still deciding. One level takes about 250 bytes of stack (1 KB under AddressSanitizer),
// so a call needs at most a quarter of a megabyte.
constexpr int kMaxMatchDepth = 1000;
// Node matches (and back-reference bytes compared) one call may spend: tens of milliseconds.
constexpr int32_t kMaxMatchSteps = 1 << 21;

// The account of match_work.h, and what the call in progress may spend of kMaxMatchSteps: a call
// starts its step count this far below the limit.
MatchWork* matchWork = nullptr;
int32_t callAllowance = kMaxMatchSteps;

// The key of the memo (match_memo.h): the shared text between beginMatchText and endMatchText,
// else the call in progress. Shared texts count in the upper half, calls in the lower.
uint64_t sharedText = 0;
uint64_t lastSharedText = 0;
uint64_t callCount = 0;

// Made (or made ready for this text) once the call has spent kMemoAfterSteps steps.
[[gnu::noinline]] MatchMemo* startMemo(Regexp& re) {
  re.memoState = -1;
  if (!re.memo) re.memo = new MatchMemo(re);
  if (!re.memo->usable()) return nullptr;
  const uint64_t key = sharedText ? sharedText : callCount;
  if (!re.memo->prepare(re.start, re.end, key)) return nullptr;
  re.memoState = 1;
  return re.memo;
}

// The memo when the call in progress uses it, else null; made once the call has spent
// memoAfterSteps steps.
inline MatchMemo* activeMemo(Regexp& re) {
  if (re.memoState > 0) return re.memo;
  if (re.memoState < 0 || re.steps - re.memoFromStep < re.memoAfterSteps) return nullptr;
  return startMemo(re);
}

inline int offsetOf(const Regexp& re, const unsigned char* at) {
  return static_cast<int>(at - re.start);
}

int matchNode(Regexp& re, const RegexpNode* node);
int matchKind(Regexp& re, const RegexpNode* node);

// The node after a run of alternatives that starts at alt: the last alternative, or null when
// the run ends its list. *last receives the run's last NodeAlternative.
const RegexpNode* afterAlternatives(const RegexpNode* alt, const RegexpNode** last) {
  while (alt->next && alt->next->kind == NodeAlternative) alt = alt->next;
  *last = alt;
  return alt->next;
}

// Whether a rest of the pattern known to take restSteps may stand for matching it again now:
// the run would trip no guard, and the memo would be neither in use nor started on the way
// (either would change what it spends). When it may, its steps are charged.
bool chargeKnownRest(Regexp& re, int32_t restSteps) {
  if (re.aborted || re.memoState > 0) return false;
  const int64_t after = static_cast<int64_t>(re.steps) + restSteps;
  if (after > kMaxMatchSteps) return false;
  if (re.memoState == 0 && after - re.memoFromStep >= re.memoAfterSteps) return false;
  re.steps = static_cast<int32_t>(after);
  return true;
}

// Called in a list after its repetition finishRep matched: 1 when the rest of the list is
// known to match (see Regexp::finishEnd), with cur at its end.
[[gnu::noinline]] bool finishList(Regexp& re) {
  // The repetition matched where its check held, with nothing written since, and this is the
  // walk itself, not another check.
  // A finish noted by an earlier call (another text, maybe at the same address) is no use.
  if (re.checkDepth != 0 || re.cur != re.finishAt || re.recordWrites != re.finishWrites ||
      re.finishCall != callCount || !chargeKnownRest(re, re.finishSteps)) {
    return false;
  }
  re.cur = re.finishEnd;
  re.finishRep = nullptr;
  return true;
}

// In a continuation check, with heldRep just matched at heldAt or checked there: whether the rest
// of the climb after it is known (Regexp::heldRep), with its steps charged.
[[gnu::noinline]] bool knownRest(Regexp& re) {
  return re.heldCall == callCount && re.depth <= re.heldDepth &&
         (!re.heldWrote || re.recordWrites == re.heldWrites) && chargeKnownRest(re, re.heldSteps);
}

// What the walk of a list does after each node it matched: nothing more; finish the list after
// finishRep (Regexp::finishEnd); or, in a check's climb, stop where the rest is known.
enum class ListWalk { Plain, Finish, Climb };

// The walk of one list. Lists that hold a repetition the walk may finish after (their owner's
// mayFinish) test for it after each node; the others pay nothing for it. In Climb mode the
// walk gives 2 when it ended at heldRep because the rest after it is known.
template <ListWalk Mode>
int walkList(Regexp& re, const RegexpNode* node) {
  while (node) {
    if (re.cur > re.end) return 1;  // only a caller's position past the end gets here
    if (node->kind == NodeAlternative) {
      if (matchNode(re, node->value.node)) {
        // The item matched: skip the alternatives after it, and the last one.
        const RegexpNode* last = nullptr;
        const RegexpNode* lastAlternative = afterAlternatives(node, &last);
        node = lastAlternative ? lastAlternative->next : nullptr;
      } else {
        node = node->next;
      }
      continue;
    }
    if (!matchNode(re, node)) return 0;
    if constexpr (Mode == ListWalk::Finish) {
      if (re.finishRep == node && finishList(re)) return 1;
    } else if constexpr (Mode == ListWalk::Climb) {
      if (re.heldRep == node && re.heldAt == re.cur && knownRest(re)) return 2;
    }
    node = node->next;
  }
  return 1;
}

int matchSequence(Regexp& re, const RegexpNode* node) {
  return walkList<ListWalk::Plain>(re, node);
}

// The list of a group or look-around as the walk enters it (a continuation check's rests never
// finish early, so they take matchSequence).
inline int matchOperandList(Regexp& re, const RegexpNode* owner) {
  if (owner->mayFinish) [[unlikely]]
    return walkList<ListWalk::Finish>(re, owner->value.node);
  return walkList<ListWalk::Plain>(re, owner->value.node);
}

// The outermost check of rep held at `at`: the walk may take listEnd as the end of rep's list.
void noteFinish(Regexp& re, const RegexpNode* rep, const unsigned char* at,
                const unsigned char* listEnd, int32_t listSteps) {
  re.finishRep = rep;
  re.finishCall = callCount;
  re.finishAt = at;
  re.finishEnd = listEnd;
  re.finishWrites = re.recordWrites;
  re.finishSteps = listSteps;
}

// A check of rep that held at `at`: what the rest after rep took, for later checks.
void keepHeld(Regexp& re, const RegexpNode* rep, const unsigned char* at,
              const unsigned char* listEnd, int32_t listSteps, int32_t steps, bool wrote,
              bool aboveWrote) {
  re.heldRep = rep;
  re.heldAboveWrote = aboveWrote;
  re.heldCall = callCount;
  re.heldAt = at;
  re.heldListEnd = listEnd;
  re.heldListSteps = listSteps;
  re.heldSteps = steps;
  re.heldWrote = wrote;
  re.heldDepth = re.depth;
  re.heldWrites = re.recordWrites;
}

// Whether the rest of the whole pattern after the repetition `rep` matches at cur. Climbs from
// the repetition through every enclosing node, matching what follows each; cur is unchanged.
// Once a guard has tripped the answer is yes, so that every loop waiting for it ends at once.
// With Report, *inOwnList tells of a no whether it came from what follows rep in its own list
// (the memo's question; the plain form is kept apart, as every repetition asks it). With Reuse
// (a repetition whose rest is kept or whose climb meets one, see RegexpNode::restUse), the check
// takes a known rest (Regexp::heldRep) where it can, and keeps its own when rep's is kept.
template <bool Report = false, bool Reuse = false>
int continuationHolds(Regexp& re, const RegexpNode* rep, bool* inOwnList = nullptr) {
  if (re.aborted) return 1;
  const unsigned char* saved = re.cur;
  // What the check finds after rep in its own list can stand for the walk's second run of it
  // when this is the outermost check.
  const bool finishable = re.finishAllowed && !re.finishRefused && re.checkDepth == 0 && rep->next;
  if constexpr (Reuse) {
    if (re.heldRep == rep && re.heldAt == saved && knownRest(re)) {
      if (finishable && !re.heldAboveWrote) {
        noteFinish(re, rep, saved, re.heldListEnd, re.heldListSteps);
      }
      return 1;
    }
  }
  const unsigned char* ownListEnd = nullptr;
  int32_t ownListSteps = 0;
  const int32_t stepsBefore = re.steps;
  [[maybe_unused]] const uint32_t writesBefore = re.recordWrites;
  // The walk may take the end of rep's own list only when what the climb matched above that list
  // wrote nothing: else the record no longer holds what the list wrote last.
  uint32_t writesAfterOwnList = re.recordWrites;
  [[maybe_unused]] bool knownRestWrote = false;  // a known rest taken may have written before
  [[maybe_unused]] bool knownAboveWrote = false;
  ++re.checkDepth;
  for (const RegexpNode* p = rep; p; p = p->parent) {
    if (p->kind == NodeAlternative) {
      const RegexpNode* last = nullptr;
      const RegexpNode* lastAlternative = afterAlternatives(p, &last);
      if (!lastAlternative) {
        p = last;
        continue;
      }
      p = lastAlternative;
    }
    int matched = 1;
    if (p->next) {
      matched = Reuse ? walkList<ListWalk::Climb>(re, p->next) : matchSequence(re, p->next);
    }
    if (!matched) {
      --re.checkDepth;
      re.cur = saved;
      if constexpr (Report) *inOwnList = p == rep;
      return re.aborted ? 1 : 0;
    }
    if (Reuse && matched == 2) {
      // heldRep matched in this list, and the rest after it is known: the check holds.
      knownRestWrote = re.heldWrote != 0;
      if (p == rep) {
        ownListEnd = re.heldListEnd;
        ownListSteps = re.steps - re.heldSteps + re.heldListSteps - stepsBefore;
        knownAboveWrote = re.heldAboveWrote != 0;
      } else {
        knownAboveWrote = knownRestWrote;
      }
      break;
    }
    if (p == rep) {
      ownListEnd = re.cur;
      ownListSteps = re.steps - stepsBefore;
      writesAfterOwnList = re.recordWrites;
    }
  }
  --re.checkDepth;
  re.cur = saved;
  if (!re.aborted) {
    const bool aboveWrote = knownAboveWrote || re.recordWrites != writesAfterOwnList;
    if (finishable && !aboveWrote) noteFinish(re, rep, saved, ownListEnd, ownListSteps);
    // A check made with the memo in use would be cheaper to make again.
    if (Reuse && (rep->restUse & RestKept) && re.memoState <= 0) {
      keepHeld(re, rep, saved, ownListEnd, ownListSteps, re.steps - stepsBefore,
               knownRestWrote || re.recordWrites != writesBefore, aboveWrote);
    }
  }
  return 1;
}

// continuationHolds, remembering a failure at a position when the check wrote nothing to the
// record: the same check there would fail the same way and change nothing.
[[gnu::noinline]] int rememberedContinuation(Regexp& re, const RegexpNode* rep, MatchMemo* memo) {
  const int slot = rep->memoSlot;
  const int at = offsetOf(re, re.cur);
  if (memo->knownToFail(slot, at)) return 0;
  const uint32_t writes = re.recordWrites;
  bool inOwnList = false;
  if (continuationHolds<true>(re, rep, &inOwnList)) return 1;
  if (!re.aborted && writes == re.recordWrites) memo->noteFailure(slot, at, inOwnList);
  return 0;
}

[[gnu::always_inline]] inline int checkedContinuation(Regexp& re, const RegexpNode* rep) {
  MatchMemo* memo = activeMemo(re);
  if (!memo || re.cur > re.end) {
    if (rep->restUse && re.finishAllowed) [[unlikely]]
      return continuationHolds<false, true>(re, rep);
    return continuationHolds(re, rep);
  }
  return rememberedContinuation(re, rep, memo);
}

// After a repetition that ended at s: whether what follows it in its list is known to fail
// there without writing anything, so that the list fails as soon as the repetition ends.
bool restFailsAt(Regexp& re, const RegexpNode* rep, const unsigned char* s) {
  if (rep->memoSlot < 0 || re.cur != s || re.aborted) return false;
  MatchMemo* memo = activeMemo(re);
  return memo && memo->failsInOwnList(rep->memoSlot, offsetOf(re, s));
}

int testElement(Regexp& re, int32_t code) {
  const unsigned char* at = re.cur;
  const bool beforeEnd = at < re.end;
  bool ok;
  switch (code) {
    case ElementAny: ok = beforeEnd; break;
    case ElementTextStart: return at == re.start;
    case ElementTextEnd: return at == re.end;
    case ElementDigit: ok = beforeEnd && isDigitChar(*at); break;
    case ElementNotDigit: ok = beforeEnd && !isDigitChar(*at); break;
    case ElementWord: ok = beforeEnd && isWordChar(*at); break;
    case ElementNotWord: ok = beforeEnd && !isWordChar(*at); break;
    case ElementSpace: ok = beforeEnd && isSpaceChar(*at); break;
    case ElementNotSpace: ok = beforeEnd && !isSpaceChar(*at); break;
    case ElementUpper: ok = beforeEnd && hasCategory(*at, CategoryUpper); break;
    case ElementLower: ok = beforeEnd && hasCategory(*at, CategoryLower); break;
    case ElementWordStart:
      return at >= re.end || (isWordChar(*at) && (at == re.start || !isWordChar(at[-1])));
    case ElementWordEnd:
      return at >= re.end || (!isWordChar(*at) && at > re.start && isWordChar(at[-1]));
    case ElementNoWordBefore: return at == re.end || at == re.start || !isWordChar(at[-1]);
    case ElementMarkStart:
      re.matches->starts[0] = static_cast<int16_t>(at - re.start);
      ++re.recordWrites;
      re.writeMask |= MatchMemo::MarkStartWritten;
      return 1;
    case ElementMarkEnd:
      re.matches->ends[0] = static_cast<int16_t>(at - re.start);
      ++re.recordWrites;
      re.writeMask |= MatchMemo::MarkEndWritten;
      return 1;
    default: {
      if (!beforeEnd) return 0;
      const unsigned char c = static_cast<unsigned char>(code);
      ok = re.ignoreCase ? foldedChars[*at] == foldedChars[c] : *at == c;
      break;
    }
  }
  if (ok) ++re.cur;
  return ok;
}

// The bytes from..from+length must stand at cur, before the end of the text.
int matchBytes(Regexp& re, const unsigned char* from, int length) {
  if (length <= 0) return 1;
  re.steps += length;
  if (re.end - re.cur < length || std::memcmp(from, re.cur, length) != 0) return 0;
  re.cur += length;
  return 1;
}

[[gnu::noinline]] int matchRef(Regexp& re, int number) {
  if (number >= MatchSlots) return 0;  // groups past the sixteenth record no positions
  const int s = re.matches->starts[number];
  const int e = re.matches->ends[number];
  if (s < 0 || e < 0) return 0;
  if (e > re.end - re.start) return 0;
  return matchBytes(re, re.start + s, e - s);
}

[[gnu::noinline]] int matchOtherRef(Regexp& re, int number) {
  if (!re.backText || !re.backMatches) return 0;
  if (number >= MatchSlots) return 1;  // like a pair that is not set: the empty text
  const int s = re.backMatches->starts[number];
  const int e = re.backMatches->ends[number];
  if (s < 0 || e < 0) return 1;
  return matchBytes(re, re.backText + s, e - s);
}

[[gnu::noinline]] int matchGroup(Regexp& re, const RegexpNode* node) {
  const unsigned char* saved = re.cur;
  if (!matchOperandList(re, node)) {
    re.cur = saved;
    return 0;
  }
  const int g = node->number;
  if (g < MatchSlots) {
    ++re.recordWrites;
    re.writeMask |= 1u << g;
    MatchRecord* m = re.matches;
    // The root group leaves slot 0 to "\m" and "\M" when they have set it.
    if (g != 0 || m->starts[0] == -1) m->starts[g] = static_cast<int16_t>(saved - re.start);
    if (g != 0 || m->ends[0] == -1) m->ends[g] = static_cast<int16_t>(re.cur - re.start);
  }
  return 1;
}

[[gnu::noinline]] int matchLookAround(Regexp& re, const RegexpNode* node) {
  const unsigned char* saved = re.cur;
  int matched;
  if (node->kind == NodeBehind || node->kind == NodeNotBehind) {
    if (re.cur - re.start < node->number) return node->kind == NodeNotBehind;
    re.cur -= node->number;
    matched = matchOperandList(re, node);
    re.cur = saved;
    return node->kind == NodeBehind ? matched : !matched;
  }
  matched = matchOperandList(re, node);
  re.cur = saved;
  return node->kind == NodeAhead ? matched : !matched;
}

// One more repetition of the operand; an operand that matched without moving counts as a
// repetition but ends the repeating, since it would match the same way forever.
int repeatOnce(Regexp& re, const RegexpNode* operand, bool* stalled) {
  const unsigned char* before = re.cur;
  if (!matchNode(re, operand)) return 0;
  *stalled = re.cur == before;
  return 1;
}

int fail(Regexp& re, const unsigned char* s) {
  re.cur = s;
  return 0;
}

// The continuation check of a "*" or "+", which first asks its follow set: a position whose
// byte the rest of the pattern cannot begin with fails there without a trace.
[[gnu::always_inline]] inline int followHolds(Regexp& re, const RegexpNode* rep) {
  if (rep->follow && re.useFirstSet && !re.aborted &&
      (re.cur >= re.end || !bitmapHas(rep->follow, *re.cur))) {
    if (MatchMemo* memo = activeMemo(re); memo && re.cur <= re.end)
      memo->noteFailure(rep->memoSlot, offsetOf(re, re.cur));
    return 0;
  }
  return checkedContinuation(re, rep);
}

// An item that matches one byte or nothing, and touches nothing but the position.
bool isSingleByteItem(const RegexpNode* node) {
  if (node->kind == NodeClass || node->kind == NodeNotClass) return true;
  if (node->kind != NodeElement) return false;
  const int32_t code = node->value.code;
  return code < 256 || (code >= ElementAny && code <= ElementLower && code != ElementTextStart &&
                        code != ElementTextEnd);
}

// How many bytes from `from` on, at most `limit` of them, the single-byte item matches in a row.
// The item's kind is looked at once, not once per byte.
template <typename Test>
long countRun(const unsigned char* from, long limit, Test matches) {
  long n = 0;
  while (n < limit && matches(from[n])) ++n;
  return n;
}

// Bit 7 of each byte of v that is zero; set bits above the lowest are not to be trusted (a
// borrow may pass on), so only the lowest tells where the first zero byte is.
constexpr uint64_t zeroBytes(uint64_t v) {
  return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// How many bytes from `from` on, at most `limit` of them, come before the first of the class
// node's stop bytes: eight bytes a step, the rest one by one.
long runBeforeStopBytes(const RegexpNode* item, const unsigned char* from, long limit) {
  const uint8_t* stops = item->stopBytes;
  const int count = item->stopCount;
  // Absent stops repeat the first, which changes nothing.
  const uint8_t a = stops[0], b = count > 1 ? stops[1] : a, c = count > 2 ? stops[2] : a;
  // Runs that end at once are common (a class tried at its own stop byte): no word is read.
  if (limit == 0 || from[0] == a || from[0] == b || from[0] == c) return 0;
  long n = 1;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t wa = a * ones, wb = b * ones, wc = c * ones;
    for (; limit - n >= 8; n += 8) {
      uint64_t x;
      std::memcpy(&x, from + n, sizeof x);
      const uint64_t hit = zeroBytes(x ^ wa) | zeroBytes(x ^ wb) | zeroBytes(x ^ wc);
      if (hit) return n + (std::countr_zero(hit) >> 3);
    }
  }
  for (; n < limit; ++n) {
    const unsigned char v = from[n];
    if (v == a || v == b || v == c) break;
  }
  return n;
}

[[gnu::always_inline]] inline long singleByteRun(const Regexp& re, const RegexpNode* item,
                                                 const unsigned char* from, long limit) {
  if (item->kind == NodeClass || item->kind == NodeNotClass) {
    if (item->stopCount != 0) return runBeforeStopBytes(item, from, limit);
    const unsigned char* bitmap = item->value.bitmap;
    const bool wanted = item->kind == NodeClass;
    return countRun(from, limit, [=](unsigned char c) { return bitmapHas(bitmap, c) == wanted; });
  }
  switch (item->value.code) {
    case ElementAny: return limit;
    case ElementDigit: return countRun(from, limit, [](unsigned char c) { return isDigitChar(c); });
    case ElementNotDigit:
      return countRun(from, limit, [](unsigned char c) { return !isDigitChar(c); });
    case ElementWord: return countRun(from, limit, [](unsigned char c) { return isWordChar(c); });
    case ElementNotWord:
      return countRun(from, limit, [](unsigned char c) { return !isWordChar(c); });
    case ElementSpace: return countRun(from, limit, [](unsigned char c) { return isSpaceChar(c); });
    case ElementNotSpace:
      return countRun(from, limit, [](unsigned char c) { return !isSpaceChar(c); });
    case ElementUpper:
      return countRun(from, limit, [](unsigned char c) { return hasCategory(c, CategoryUpper); });
    case ElementLower:
      return countRun(from, limit, [](unsigned char c) { return hasCategory(c, CategoryLower); });
    default: {
      const unsigned char wanted = static_cast<unsigned char>(item->value.code);
      if (re.ignoreCase) {
        const unsigned char folded = foldedChars[wanted];
        return countRun(from, limit, [=](unsigned char c) { return foldedChars[c] == folded; });
      }
      return countRun(from, limit, [=](unsigned char c) { return c == wanted; });
    }
  }
}

// byteRunOf with the memo: a run it knows is not counted again. From inside it, its end is known;
// from before it, only the bytes up to it are counted (so that giving back over a run and
// starting a repetition at each position costs one byte a position, not the rest of the run).
[[gnu::noinline]] long rememberedByteRun(Regexp& re, const RegexpNode* node,
                                         const RegexpNode* operand, MatchMemo* memo) {
  const int slot = node->memoSlot;
  const int at = offsetOf(re, re.cur);
  int knownEnd = memo->knownByteRun(slot, at);
  if (knownEnd >= 0) {
    ++re.steps;
    return knownEnd - at;
  }
  int knownFrom = -1;
  memo->lastByteRun(slot, &knownFrom, &knownEnd);
  const long stop = knownFrom > at ? knownFrom - at : re.end - re.cur;
  const long stepsLeft = kMaxMatchSteps - re.steps;
  const long limit = std::max(0L, std::min<long>(stop, stepsLeft));
  long count = singleByteRun(re, operand, re.cur, limit);
  if (count == stepsLeft) {
    re.steps = kMaxMatchSteps + 1;
    re.aborted = 1;
    return count;
  }
  re.steps += static_cast<int32_t>(count) + 1;
  if (knownFrom > at && count == stop) count = knownEnd - at;  // it runs on into the known run
  memo->noteByteRun(slot, at, at + static_cast<int>(count));
  return count;
}

// How far a run of single-byte matches from cur goes, without a call per byte, counted as
// matchNode would count one call per try: a step for every byte that matched and one for the try
// that ended the run; when the steps left run out first, the try past them trips the guard.
[[gnu::always_inline]] inline long byteRunOf(Regexp& re, const RegexpNode* node,
                                             const RegexpNode* operand) {
  if (re.aborted) return 0;
  if (MatchMemo* memo = activeMemo(re)) return rememberedByteRun(re, node, operand, memo);
  const long stepsLeft = kMaxMatchSteps - re.steps;
  const long limit = std::max(0L, std::min<long>(re.end - re.cur, stepsLeft));
  const long count = singleByteRun(re, operand, re.cur, limit);
  if (count == stepsLeft) {
    re.steps = kMaxMatchSteps + 1;
    re.aborted = 1;
  } else {
    re.steps += static_cast<int32_t>(count) + 1;
  }
  return count;
}

// The record's slots that the bits of mask stand for (MatchMemo::RunEffect), into effect.
void takeEffect(const MatchRecord& m, uint32_t mask, MatchMemo::RunEffect* effect) {
  effect->mask = mask;
  for (int g = 0; g < MatchSlots; ++g) {
    if (mask & (1u << g)) {
      effect->starts[g] = m.starts[g];
      effect->ends[g] = m.ends[g];
    }
  }
  if (mask & MatchMemo::MarkStartWritten) effect->starts[0] = m.starts[0];
  if (mask & MatchMemo::MarkEndWritten) effect->ends[0] = m.ends[0];
}

void applyEffect(Regexp& re, const MatchMemo::RunEffect& effect) {
  MatchRecord& m = *re.matches;
  for (int g = 0; g < MatchSlots; ++g) {
    if (effect.mask & (1u << g)) {
      m.starts[g] = effect.starts[g];
      m.ends[g] = effect.ends[g];
    }
  }
  if (effect.mask & MatchMemo::MarkStartWritten) m.starts[0] = effect.starts[0];
  if (effect.mask & MatchMemo::MarkEndWritten) m.ends[0] = effect.ends[0];
  re.writeMask |= effect.mask;
  ++re.recordWrites;
}

// repeatRun with the memo: a run from a position it knows jumps to that run's end, writing what
// the run's repeats wrote. A run is remembered only when every repeat wrote the same slots and the
// try that ended it wrote none, so that from any of its positions it leaves what its last repeat
// wrote.
[[gnu::noinline]] int rememberedRun(Regexp& re, const RegexpNode* node, const RegexpNode* operand,
                                    MatchMemo* memo) {
  const int slot = node->memoSlot;
  const int mark = memo->runMark();
  const uint32_t outerMask = re.writeMask;
  uint32_t seen = 0;    // every slot written during the run
  uint32_t common = 0;  // what each repeat wrote
  bool consistent = true;
  int repeats = 0;
  bool stalled = false;
  int last = -1;  // where the last repeat began
  while (!stalled && !re.aborted) {
    const int at = offsetOf(re, re.cur);
    int runEnd = 0;
    int lastStart = 0;
    const MatchMemo::RunEffect* effect = nullptr;
    if (memo->knownRun(slot, at, &runEnd, &lastStart, &effect)) {
      if (lastStart >= 0) {
        const uint32_t mask = effect ? effect->mask : 0;
        if (repeats > 0 && mask != common) consistent = false;
        common = mask;
        if (effect) applyEffect(re, *effect);
        seen |= mask;
        last = lastStart;
        ++repeats;
      }
      ++re.steps;
      re.cur = re.start + runEnd;
      break;
    }
    memo->visit(at);
    re.writeMask = 0;
    const bool matched = repeatOnce(re, operand, &stalled);
    const uint32_t mask = re.writeMask;
    seen |= mask;
    if (!matched) {
      if (mask != 0) consistent = false;  // the failed try wrote: it is part of what the run left
      break;
    }
    if (repeats > 0 && mask != common) consistent = false;
    common = mask;
    ++repeats;
    last = at;
  }
  re.writeMask = outerMask | seen;
  if (re.aborted || !consistent) {
    memo->dropRun(mark);
  } else {
    MatchMemo::RunEffect effect;
    takeEffect(*re.matches, repeats > 0 ? common : 0, &effect);
    memo->endRun(slot, mark, offsetOf(re, re.cur), last, effect);
  }
  return repeats;
}

// Repeats the operand as often as it matches (an operand that matched without moving ends the
// repeating); the number of repeats, as far as it matters: 0 or more.
[[gnu::always_inline]] inline int repeatRun(Regexp& re, const RegexpNode* node,
                                            const RegexpNode* operand) {
  if (MatchMemo* memo = activeMemo(re)) return rememberedRun(re, node, operand, memo);
  int repeats = 0;
  bool stalled = false;
  while (!stalled && repeatOnce(re, operand, &stalled)) ++repeats;
  return repeats;
}

// giveBack with the memo: its known failures are passed over in one step.
[[gnu::noinline]] void rememberedGiveBack(Regexp& re, const RegexpNode* node,
                                          const unsigned char* s, MatchMemo* memo) {
  const int slot = node->memoSlot;
  const int floor = offsetOf(re, s);
  int at = offsetOf(re, re.cur);
  for (;;) {
    at = memo->highestOpen(slot, at, floor);
    if (at < floor) {
      re.cur = s;
      return;
    }
    re.cur = re.start + at;
    if (followHolds(re, node) || at == floor) return;
    --at;
  }
}

// Gives back from cur, one byte at a time, until the continuation check holds or s is reached.
[[gnu::always_inline]] inline void giveBack(Regexp& re, const RegexpNode* node,
                                            const unsigned char* s) {
  if (MatchMemo* memo = activeMemo(re)) {
    rememberedGiveBack(re, node, s, memo);
    return;
  }
  while (!followHolds(re, node) && re.cur > s) --re.cur;
}

[[gnu::noinline]] int matchGreedy(Regexp& re, const RegexpNode* node) {
  const RegexpNode* operand = node->value.node;
  const unsigned char* s = re.cur;
  if (isSingleByteItem(operand) && re.depth < kMaxMatchDepth) {
    // Such an item never matches without moving.
    const long count = byteRunOf(re, node, operand);
    re.cur += count;
    if (node->kind == NodePlus && count == 0) return fail(re, s);
  } else {
    if (repeatRun(re, node, operand) == 0 && node->kind == NodePlus) return fail(re, s);
  }
  giveBack(re, node, s);
  // Matching what follows from s again would fail as the check there did: the list fails now
  // (a chain of repetitions would otherwise rerun every later one from each position).
  if (restFailsAt(re, node, s)) return fail(re, s);
  return 1;
}

// The lazy forms over a single-byte item with the memo: the item's run from s is known, and the
// positions in it where the continuation check is known to fail are passed over in one step.
int matchLazyRun(Regexp& re, const RegexpNode* node, const RegexpNode* operand, MatchMemo* memo) {
  const unsigned char* s = re.cur;
  const int from = offsetOf(re, s);
  const int runEnd = from + static_cast<int>(byteRunOf(re, node, operand));
  re.cur = s;
  if (re.aborted) return 0;
  int at = from;
  if (node->kind == NodeLazyPlus) {
    if (runEnd == from) return fail(re, s);
    ++at;
  }
  for (;;) {
    at = memo->lowestOpen(node->memoSlot, at, runEnd);
    if (at > runEnd) {
      // The item stops matching at the run's end, where the check failed too.
      re.cur = re.start + runEnd;
      return 1;
    }
    re.cur = re.start + at;
    if (followHolds(re, node) || at == runEnd) return 1;
    ++at;
  }
}

[[gnu::noinline]] int matchLazy(Regexp& re, const RegexpNode* node) {
  const RegexpNode* operand = node->value.node;
  const unsigned char* s = re.cur;
  if (isSingleByteItem(operand) && node->memoSlot >= 0 && re.depth < kMaxMatchDepth) {
    if (MatchMemo* memo = activeMemo(re)) return matchLazyRun(re, node, operand, memo);
  }
  bool stalled = false;
  if (node->kind == NodeLazyPlus && !repeatOnce(re, operand, &stalled)) return fail(re, s);
  while (!stalled && !followHolds(re, node) && repeatOnce(re, operand, &stalled)) {
  }
  return 1;
}

[[gnu::noinline]] int matchAtLeast(Regexp& re, const RegexpNode* node) {
  const RegexpNode* operand = node->value.node;
  const int n = node->number;
  const unsigned char* s = re.cur;
  int k = 0;
  bool stalled = false;
  while (!stalled && repeatOnce(re, operand, &stalled)) ++k;
  // An operand that matched empty could repeat without end: the count has no limit, and only
  // reaching s ends the giving back.
  if (stalled) k = 1 << 30;
  for (;;) {
    if (k < n) return fail(re, s);
    --k;
    if (checkedContinuation(re, node)) return 1;
    if (re.cur == s) return 1;
    --re.cur;
  }
}

// The mandatory repetitions of a counted form; 1 when all n of them matched.
int repeatMandatory(Regexp& re, const RegexpNode* operand, int n, int* k) {
  bool stalled = false;
  while (*k < n && repeatOnce(re, operand, &stalled)) ++*k;
  return *k >= n;
}

[[gnu::noinline]] int matchBetween(Regexp& re, const RegexpNode* node) {
  const RegexpNode* operand = node->value.node;
  const int n = node->number;
  const int m = node->upper;
  const unsigned char* s = re.cur;
  int k = 0;
  if (!repeatMandatory(re, operand, n, &k)) return fail(re, s);
  bool stalled = false;  // the count bounds this loop even for an operand that matches empty
  while (k < m && repeatOnce(re, operand, &stalled)) ++k;
  if (checkedContinuation(re, node)) return 1;
  for (;;) {
    // Giving back never goes before where the repetition began.
    if (re.cur == s) return fail(re, s);
    --re.cur;
    --k;
    if (k < n) return fail(re, s);
    if (checkedContinuation(re, node)) return 1;
  }
}

[[gnu::noinline]] int matchLazyAtLeast(Regexp& re, const RegexpNode* node) {
  const RegexpNode* operand = node->value.node;
  const int n = node->number;
  const unsigned char* s = re.cur;
  int k = 0;
  bool stalled = false;
  if (repeatOnce(re, operand, &stalled)) {
    for (;;) {
      ++k;
      if (stalled) {
        if (k < n) k = n;  // the missing repetitions would match empty as well
        break;
      }
      if (k >= n && checkedContinuation(re, node)) break;
      if (!repeatOnce(re, operand, &stalled)) break;
    }
  }
  if (k >= n) return 1;
  return fail(re, s);
}

[[gnu::noinline]] int matchLazyBetween(Regexp& re, const RegexpNode* node) {
  const RegexpNode* operand = node->value.node;
  const int n = node->number;
  const int m = node->upper;
  const unsigned char* s = re.cur;
  int k = 0;
  if (!repeatMandatory(re, operand, n, &k)) return fail(re, s);
  for (;;) {
    if (checkedContinuation(re, node)) return 1;
    ++k;
    bool stalled = false;
    if (!repeatOnce(re, operand, &stalled)) return fail(re, s);
    if (k > m) return fail(re, s);
  }
}

int matchKind(Regexp& re, const RegexpNode* node) {
  // The kinds' codes are far apart, so the switch is a tree of comparisons: the two kinds most
  // patterns are made of go first.
  if (node->kind == NodeElement) return testElement(re, node->value.code);
  if (node->kind == NodeGroup) return matchGroup(re, node);
  switch (node->kind) {
    case NodeEmpty: return 1;
    case NodeElement: return testElement(re, node->value.code);
    case NodeClass:
      if (re.cur < re.end && bitmapHas(node->value.bitmap, *re.cur)) {
        ++re.cur;
        return 1;
      }
      return 0;
    case NodeNotClass:
      if (re.cur < re.end && !bitmapHas(node->value.bitmap, *re.cur)) {
        ++re.cur;
        return 1;
      }
      return 0;
    case NodeGroup: return matchGroup(re, node);
    case NodeRef: return matchRef(re, node->value.code);
    case NodeOtherRef: return matchOtherRef(re, node->value.code);
    case NodeAhead:
    case NodeNotAhead:
    case NodeBehind:
    case NodeNotBehind: return matchLookAround(re, node);
    case NodeAlternative:  // standing alone (an operand), like an optional item
    case NodeOptional:
      // Succeeds whether or not its item matched.
      matchNode(re, node->value.node);
      return 1;
    case NodeStar:
    case NodePlus: return matchGreedy(re, node);
    case NodeLazyStar:
    case NodeLazyPlus: return matchLazy(re, node);
    case NodeLazyOptional:
      if (checkedContinuation(re, node)) return 1;
      return matchNode(re, node->value.node);
    case NodeAtLeast: return matchAtLeast(re, node);
    case NodeBetween: return matchBetween(re, node);
    case NodeLazyAtLeast: return matchLazyAtLeast(re, node);
    case NodeLazyBetween: return matchLazyBetween(re, node);
    default: return 0;
  }
}

// Every match of a node passes here, so the guards are counted in one place. A node that
// fails leaves cur where it was; once a guard trips, every node fails.
int matchNode(Regexp& re, const RegexpNode* node) {
  if (re.aborted) return 0;
  if (++re.steps > kMaxMatchSteps || re.depth >= kMaxMatchDepth) {
    re.aborted = 1;
    return 0;
  }
  ++re.depth;
  const int matched = matchKind(re, node);
  --re.depth;
  return matched && !re.aborted;
}

// The first-element check: cheap conditions every match at cur must meet.
bool hintAllows(const Regexp& re) {
  const int32_t hint = re.firstHint;
  const unsigned char* at = re.cur;
  if (hint == ElementTextStart) return at == re.start;
  if (hint == ElementWordStart) {
    return at >= re.end || (isWordChar(*at) && (at == re.start || !isWordChar(at[-1])));
  }
  if (at >= re.end) return false;
  const unsigned char c = static_cast<unsigned char>(hint);
  return re.ignoreCase ? foldedChars[*at] == foldedChars[c] : *at == c;
}

// Whether an attempt at `at` would fail without writing the record (see computeFirstSet).
inline bool firstSetRejects(const Regexp& re, const unsigned char* at) {
  if (!re.useFirstSet || at > re.end) return false;
  return at == re.end || !bitmapHas(re.firstSet, *at);
}

int attemptAt(Regexp& re, const unsigned char* at) {
  re.cur = at;
  if (at > re.end) return 1;  // the sequence of the root is taken as matched past the end
  return matchNode(re, re.root);
}

int runMatch(Regexp& re, const unsigned char* pos, bool anchoredCall) {
  re.cur = pos;
  if (anchoredCall && re.firstHint != 0 && !hintAllows(re)) return 0;
  MatchRecord* m = re.matches;
  std::memset(m->starts, 0xFF, sizeof m->starts);
  std::memset(m->ends, 0xFF, sizeof m->ends);
  m->count = re.groupCount;
  re.depth = 0;
  re.steps = kMaxMatchSteps - callAllowance;
  re.aborted = 0;
  re.memoFromStep = re.steps;
  ++callCount;
  // On a shared text the memo made by an earlier call is used from the start.
  re.memoState = !re.memoAllowed                                                         ? -1
                 : sharedText && re.memo && re.memo->holds(re.start, re.end, sharedText) ? 1
                                                                                         : 0;

  if (anchoredCall) {
    if (firstSetRejects(re, pos)) return 0;
    return attemptAt(re, pos) && !re.aborted;
  }
  // An attempt at a position that the first element or the first-byte set turns down fails
  // before it writes anything, so such positions are passed over.
  const bool hinted = re.firstHint != 0;
  for (const unsigned char* at = pos;; ++at) {
    if (at > re.end) return attemptAt(re, at);
    re.cur = at;
    if (!firstSetRejects(re, at) && (!hinted || hintAllows(re))) {
      if (attemptAt(re, at)) return !re.aborted;
      if (re.aborted) return 0;
    }
    if (at >= re.end) return 0;
    if (re.firstHint == ElementTextStart) return 0;  // "^" turns down every later position
  }
}

// The position-bound call at a byte the first-byte set turns down: the answer is no, and the
// record is left as a full attempt would leave it (untouched when the first-element check
// already refuses the position, else reset).
[[gnu::noinline]] int rejectAt(Regexp& re, const unsigned char* pos, const unsigned char* textStart,
                               const unsigned char* textEnd, MatchRecord* record) {
  const int32_t hint = re.firstHint;
  if (hint != 0) {
    re.start = textStart;
    re.end = textEnd - textStart > LongestLine ? textStart + LongestLine : textEnd;
    re.cur = pos;
    if (!hintAllows(re)) return 0;
  }
  std::memset(record->starts, 0xFF, sizeof record->starts);
  std::memset(record->ends, 0xFF, sizeof record->ends);
  record->count = re.groupCount;
  return 0;
}

[[gnu::noinline]] int matchChecked(Regexp& re, const char* pos, const char* textStart,
                                   const char* textEnd, MatchRecord* record, bool anchoredCall) {
  if (re.failed || !re.root || !record || !pos || !textStart || !textEnd || textEnd < textStart ||
      pos < textStart) {
    return 0;
  }
  if (textEnd - textStart > LongestLine) {
    textEnd = textStart + LongestLine;
    if (pos > textEnd) return 0;  // inside the text, but past what offsets can express
  }
  re.start = reinterpret_cast<const unsigned char*>(textStart);
  re.end = reinterpret_cast<const unsigned char*>(textEnd);
  MatchWork* const account = matchWork;
  callAllowance = kMaxMatchSteps;
  if (account) {
    const int64_t left = account->limit - account->spent;
    if (left <= 0) return 0;
    if (left < callAllowance) callAllowance = static_cast<int32_t>(left);
  }
  re.matches = record;
  re.steps = kMaxMatchSteps - callAllowance;
  const int result = runMatch(re, reinterpret_cast<const unsigned char*>(pos), anchoredCall);
  re.matches = nullptr;
  if (account) {
    // The step that trips the limit is counted past it; it was never taken.
    int32_t used = re.steps - (kMaxMatchSteps - callAllowance);
    if (used > callAllowance) used = callAllowance;
    account->spent += used + 1;
  }
  return result;
}

}  // namespace

void beginMatchText() {
  lastSharedText = lastSharedText ? lastSharedText + 1 : (uint64_t{1} << 63);
  sharedText = lastSharedText;
}

void endMatchText() { sharedText = 0; }

MatchWork* chargeMatchWorkTo(MatchWork* account) {
  MatchWork* before = matchWork;
  matchWork = account;
  return before;
}

int Regexp::matchFrom(const char* pos, const char* textStart, const char* textEnd,
                      MatchRecord* record, int anchoring) {
  const bool anchoredCall = anchoring == -1 ? anchored != 0 : anchoring != 0;
  // The highlighter tries every rule at every column: most columns end here, after a look-up
  // or two, with the record as a full attempt would leave it.
  if (anchoredCall && pos >= textStart && pos < textEnd && pos - textStart < LongestLine &&
      record && !failed) {
    const unsigned char c = static_cast<unsigned char>(*pos);
    if (useFirstSet && !bitmapHas(firstSet, c)) {
      if (firstHint > 0 && firstHint < 256) return 0;  // the set holds just the hint's bytes
      return rejectAt(*this, reinterpret_cast<const unsigned char*>(pos),
                      reinterpret_cast<const unsigned char*>(textStart),
                      reinterpret_cast<const unsigned char*>(textEnd), record);
    }
    // The first-element check, which leaves the record alone.
    if (firstHint == ElementWordStart &&
        !(isWordChar(c) &&
          (pos == textStart || !isWordChar(static_cast<unsigned char>(pos[-1]))))) {
      return 0;
    }
    if (firstHint == ElementTextStart && pos != textStart) return 0;
  }
  return matchChecked(*this, pos, textStart, textEnd, record, anchoredCall);
}

int Regexp::match(const char* text, MatchRecord* record) {
  if (!text) return 0;
  // Only the first 32767 bytes can be matched, so the terminator is sought no further.
  return matchFrom(text, text, text + strnlen(text, LongestLine), record, -1);
}

}  // namespace prismel
