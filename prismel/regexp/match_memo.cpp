// The matcher's memo of one text: per repetition and position, whether its continuation check is
// known to fail (a chain of pointers down to the next position not known to, shortened as it is
// walked) and where its run of repeats ends; per repetition, the last run of single bytes.
#include "prismel/regexp/match_memo.h"

#include <algorithm>

#include "prismel/regexp/regexp.h"
#include "prismel/regexp/tree_builder.h"

namespace prismel {
namespace {

int64_t memoBytesInUse = 0;  // of every memo: they live as long as their patterns

bool isRepetition(uint16_t kind) {
  switch (kind) {
    case NodeStar:
    case NodePlus:
    case NodeLazyStar:
    case NodeLazyPlus:
    case NodeLazyOptional:
    case NodeAtLeast:
    case NodeBetween:
    case NodeLazyAtLeast:
    case NodeLazyBetween: return true;
    default: return false;
  }
}

bool hasOperand(const RegexpNode* node) {
  return node->kind == NodeGroup || isOperatorKind(node->kind);
}

}  // namespace

MatchMemo::MatchMemo(Regexp& re) {
  // Numbered in a walk of the tree that keeps its own stack, as deep as the pattern's nesting.
  std::vector<RegexpNode*> pending;
  if (re.root) pending.push_back(re.root);
  while (!pending.empty()) {
    RegexpNode* list = pending.back();
    pending.pop_back();
    for (RegexpNode* node = list; node; node = node->next) {
      if (node->kind == NodeRef || node->kind == NodeOtherRef) usable_ = false;
      if (isRepetition(node->kind) && slots_ < INT16_MAX) {
        node->memoSlot = static_cast<int16_t>(slots_++);
      }
      if (hasOperand(node) && node->value.node) pending.push_back(node->value.node);
    }
  }
  byteFrom_.assign(static_cast<size_t>(slots_), -1);
  byteEnd_.assign(static_cast<size_t>(slots_), -1);
}

MatchMemo::~MatchMemo() { memoBytesInUse -= bytes_; }

bool MatchMemo::prepare(const unsigned char* start, const unsigned char* end, uint64_t key) {
  if (holds(start, end, key)) return true;
  const int64_t positions = (end - start) + 1;
  const int64_t bytes = positions * slots_ * 13;
  if (slots_ == 0 || positions * slots_ > kMaxMemoEntries || positions > INT16_MAX + 1L ||
      (bytes > bytes_ && memoBytesInUse - bytes_ + bytes > kMaxMemoBytes)) {
    positions_ = 0;
    return false;
  }
  if (bytes > bytes_) {
    memoBytesInUse += bytes - bytes_;
    bytes_ = bytes;
  }
  start_ = start;
  end_ = end;
  key_ = key;
  positions_ = static_cast<int>(positions);
  const size_t entries = static_cast<size_t>(positions_) * static_cast<size_t>(slots_);
  down_.resize(entries);
  for (int slot = 0; slot < slots_; ++slot) {
    int32_t* row = down_.data() + index(slot, 0);
    for (int at = 0; at < positions_; ++at) row[at] = at;
  }
  up_ = down_;
  ownList_.assign(entries, 0);
  runEnd_.assign(entries, -1);
  runLast_.assign(entries, -1);
  runEffect_.assign(entries, -1);
  effects_.clear();
  visited_.clear();
  std::fill(byteFrom_.begin(), byteFrom_.end(), -1);
  std::fill(byteEnd_.begin(), byteEnd_.end(), -1);
  return true;
}

int MatchMemo::highestOpen(int slot, int at, int floor) {
  int32_t* row = down_.data() + index(slot, 0);
  int open = at;
  while (open >= floor && row[open] != open) open = row[open];
  // Every position walked over leads straight to what was found.
  for (int p = at; p > open && p >= floor;) {
    const int next = row[p];
    row[p] = open;
    p = next;
  }
  return open < floor ? floor - 1 : open;
}

int MatchMemo::lowestOpen(int slot, int at, int ceiling) {
  int32_t* row = up_.data() + index(slot, 0);
  const int last = positions_ - 1;
  int open = at;
  while (open <= ceiling && open <= last && row[open] != open) open = row[open];
  for (int p = at; p < open && p <= ceiling && p <= last;) {
    const int next = row[p];
    row[p] = open;
    p = next;
  }
  return open > ceiling ? ceiling + 1 : open;
}

bool MatchMemo::knownRun(int slot, int at, int* runEnd, int* lastStart,
                         const RunEffect** effect) const {
  const size_t i = index(slot, at);
  if (runEnd_[i] < 0) return false;
  *runEnd = runEnd_[i];
  *lastStart = runLast_[i];
  *effect = runEffect_[i] >= 0 ? &effects_[static_cast<size_t>(runEffect_[i])] : nullptr;
  return true;
}

void MatchMemo::endRun(int slot, int mark, int runEnd, int lastStart, const RunEffect& effect) {
  int32_t kept = -1;
  // A run that wrote something needs its effect kept; their number is bounded by the positions.
  if (effect.mask != 0 && effects_.size() >= static_cast<size_t>(positions_)) {
    visited_.resize(static_cast<size_t>(mark));
    return;
  }
  if (effect.mask != 0 && mark < static_cast<int>(visited_.size())) {
    kept = static_cast<int32_t>(effects_.size());
    effects_.push_back(effect);
  }
  for (size_t k = static_cast<size_t>(mark); k < visited_.size(); ++k) {
    const int at = visited_[k];
    const size_t i = index(slot, at);
    // From the run's end itself no repeat matched, unless the last one matched empty there.
    const bool noRepeat = at == runEnd && lastStart != runEnd;
    runEnd_[i] = static_cast<int16_t>(runEnd);
    runLast_[i] = static_cast<int16_t>(noRepeat ? -1 : lastStart);
    runEffect_[i] = noRepeat ? -1 : kept;
  }
  visited_.resize(static_cast<size_t>(mark));
}

int MatchMemo::knownByteRun(int slot, int at) const {
  const size_t s = static_cast<size_t>(slot);
  return byteFrom_[s] >= 0 && byteFrom_[s] <= at && at <= byteEnd_[s] ? byteEnd_[s] : -1;
}

void MatchMemo::noteByteRun(int slot, int from, int runEnd) {
  byteFrom_[static_cast<size_t>(slot)] = from;
  byteEnd_[static_cast<size_t>(slot)] = runEnd;
}

}  // namespace prismel
