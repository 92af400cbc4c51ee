// Hash-chain match search (see match_finder.h).
#include "lh5/match_finder.h"

#include <cstring>

#include "lh5/common_run.h"

namespace lh5 {

MatchFinder::MatchFinder()
    : buffer_(kBufferSize + kSlack, 0),
      head_(size_t(1) << kHashBits, kNone),
      prev_(kWindowSize, kNone),
      head3_(size_t(1) << kHash3Bits, kNone) {}

size_t MatchFinder::Append(const uint8_t *data, size_t size) {
    const size_t take = size < Room() ? size : Room();
    std::memcpy(buffer_.data() + fill_, data, take);
    fill_ += take;
    return take;
}

void MatchFinder::Slide(uint32_t keepFrom) {
    if (keepFrom <= base_) return;
    const size_t drop = keepFrom - base_;
    std::memmove(buffer_.data(), buffer_.data() + drop, fill_ - drop);
    fill_ -= drop;
    base_ = keepFrom;
}

int MatchFinder::MatchLength(const uint8_t *a, const uint8_t *b, int max) {
    return int(CommonForward(a, b, uint64_t(max)));
}

// The candidates of pos in the order they are met: the latest three-byte match, then the
// four-byte chain for at most `chain` steps. take(length, distance) is told of each one longer
// than all before it; a match of `nice` bytes ends the walk. Returns the longest length, or 0
// when the chain alone offered nothing past three bytes.
template <typename Take>
int MatchFinder::WalkCandidates(uint32_t pos, uint32_t limit, int chain, int nice,
                                Take take) const {
    const int max = int(limit - pos < uint32_t(kMaxMatch) ? limit - pos : kMaxMatch);
    if (max < kMinMatch) return 0;
    if (nice > max) nice = max;
    const uint8_t *here = At(pos);
    int best = 0;
    const uint32_t near = Latest3(pos, here);
    if (near != kNone) {
        best = MatchLength(here, At(near), max);
        take(best, pos - near);
        if (best >= nice) return best;
    }
    if (max < 4) return best;
    const uint32_t head = Load32(here);
    if (best < 3) best = 3;  // from here on, candidates must beat three bytes
    for (uint32_t cur = First4(pos, here); cur != kNone && chain-- > 0; cur = Older(pos, cur)) {
        const uint8_t *there = At(cur);
        if (there[best] != here[best] || Load32(there) != head) continue;
        const int len = MatchLength(here, there, max);
        if (len > best) {
            best = len;
            take(len, pos - cur);
            if (len >= nice) break;
        }
    }
    return best >= 4 || near != kNone ? best : 0;
}

int MatchFinder::Longest(uint32_t pos, uint32_t limit, int chain, int nice,
                         uint32_t *distance) const {
    return WalkCandidates(pos, limit, chain, nice, [distance](int, uint32_t d) { *distance = d; });
}

}  // namespace lh5
