// What the matcher remembers about one text, so that no repetition decides the same thing twice.
// Without back-references, whether the rest of a pattern matches after a repetition at a
// position depends on that pair alone, and so does where a repetition's run of repeats from a
// position ends. A continuation check that failed there without writing to the record (so that
// doing it again would change nothing) is not done again; a greedy repetition gives back past
// such positions in one step, and repeats from a position whose run is known jump to its end.
// That keeps every pattern without back-references close to linear in the text, where giving
// back one byte at a time would rerun the rest of the pattern again and again (a*a*a*b, (a*)*b,
// (a|a)*b); the step budget stays as the guard for patterns with back-references.
//
// The memo is made for a pattern only once a match call has spent kMemoAfterSteps steps, so an
// ordinary call never pays for it. It lasts for one call, or, between beginMatchText and
// endMatchText (match_work.h), for every call on the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "prismel/regexp/regexp.h"

namespace prismel {

class Regexp;
struct RegexpNode;

// Steps a call spends before the memo is used (Regexp::memoAfterSteps starts here).
constexpr int32_t kMemoAfterSteps = 2048;
// Largest memo, in repetitions times positions, and the most all memos together may hold, in
// bytes (an entry takes 13); past either a memo is not made and the step budget guards alone.
constexpr long kMaxMemoEntries = 1L << 21;
constexpr long kMaxMemoBytes = 64L << 20;

class MatchMemo {
 public:
  // Numbers the repetitions of re's tree (memoSlot). usable() is false for a pattern with
  // back-references.
  explicit MatchMemo(Regexp& re);
  ~MatchMemo();
  MatchMemo(const MatchMemo&) = delete;
  MatchMemo& operator=(const MatchMemo&) = delete;

  bool usable() const { return usable_; }
  // Makes the memo stand for the text [start, end) under the given key (the call or the shared
  // text it belongs to); forgets everything when the text or key changed. False when the memo
  // would be too big for that text.
  bool prepare(const unsigned char* start, const unsigned char* end, uint64_t key);
  // Whether it stands for that text under that key already.
  bool holds(const unsigned char* start, const unsigned char* end, uint64_t key) const {
    return key == key_ && start == start_ && end == end_ && positions_ > 0;
  }

  // The highest position at or below at (and not below floor) where the continuation check of
  // the repetition in `slot` is not known to fail; floor - 1 when there is none.
  int highestOpen(int slot, int at, int floor);
  // The same looking up: the lowest position at or above at (and not above ceiling); ceiling + 1
  // when there is none.
  int lowestOpen(int slot, int at, int ceiling);
  bool knownToFail(int slot, int at) { return down_[index(slot, at)] != at; }
  // inOwnList: the check failed on what follows the repetition in its own list.
  void noteFailure(int slot, int at, bool inOwnList = false) {
    down_[index(slot, at)] = at - 1;
    up_[index(slot, at)] = at + 1;
    if (inOwnList) ownList_[index(slot, at)] = 1;
  }
  bool failsInOwnList(int slot, int at) const { return ownList_[index(slot, at)] != 0; }

  // What a run of repeats wrote to the record, when every repeat wrote the same slots (so that
  // the run from any of its positions leaves the values its last repeat wrote): bit g of mask for
  // group g (starts and ends), MarkStartWritten for "\m" (starts[0]), MarkEndWritten for "\M"
  // (ends[0]).
  static constexpr uint32_t MarkStartWritten = 1u << MatchSlots;
  static constexpr uint32_t MarkEndWritten = 1u << (MatchSlots + 1);
  struct RunEffect {
    uint32_t mask = 0;
    int16_t starts[MatchSlots] = {};
    int16_t ends[MatchSlots] = {};
  };
  // The run of repeats from `at`: where it ends, where its last repeat began (-1: no repeat) and
  // what it wrote (null: nothing); false when not known.
  bool knownRun(int slot, int at, int* runEnd, int* lastStart, const RunEffect** effect) const;
  // Positions a run visits are noted as it goes, then given its end once it is over.
  int runMark() const { return static_cast<int>(visited_.size()); }
  void visit(int at) { visited_.push_back(static_cast<int16_t>(at)); }
  void endRun(int slot, int mark, int runEnd, int lastStart, const RunEffect& effect);
  void dropRun(int mark) { visited_.resize(static_cast<size_t>(mark)); }

  // The end of the run of single bytes that the repetition in `slot` counted last, when `at` lies
  // in it: -1 otherwise.
  int knownByteRun(int slot, int at) const;
  void noteByteRun(int slot, int from, int runEnd);
  // That run: its start and end, -1 when there is none.
  void lastByteRun(int slot, int* from, int* runEnd) const {
    *from = byteFrom_[static_cast<size_t>(slot)];
    *runEnd = byteEnd_[static_cast<size_t>(slot)];
  }

 private:
  size_t index(int slot, int at) const {
    return static_cast<size_t>(slot) * static_cast<size_t>(positions_) + static_cast<size_t>(at);
  }

  bool usable_ = true;
  int slots_ = 0;
  const unsigned char* start_ = nullptr;
  const unsigned char* end_ = nullptr;
  uint64_t key_ = 0;
  int positions_ = 0;               // text length + 1
  std::vector<int32_t> down_;       // per slot and position: itself, or a lower position (failed)
  std::vector<int32_t> up_;         // and itself, or a higher position
  std::vector<uint8_t> ownList_;    // 1: the failure came from the repetition's own list
  int64_t bytes_ = 0;               // what this memo counts in all memos' bytes
  std::vector<int16_t> runEnd_;     // per slot and position: end of the run from there, or -1
  std::vector<int16_t> runLast_;    // and where its last repeat began
  std::vector<int32_t> runEffect_;  // and what it wrote: an index into effects_, -1 for nothing
  std::vector<RunEffect> effects_;
  std::vector<int16_t> visited_;   // positions of the runs in progress, innermost last
  std::vector<int32_t> byteFrom_;  // per slot: the last counted run of single bytes
  std::vector<int32_t> byteEnd_;
};

}  // namespace prismel
