// Hash-chain match search (see match_finder.h).
#include "lh5/match_finder.h"

#include <cstring>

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
    int n = 0;
    while (n + 8 <= max) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            uint64_t diff = x ^ y;
            // Little-endian loads: the first differing byte is the lowest set byte.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
                return n + __builtin_ctzll(diff) / 8;
            }
            break;
        }
        n += 8;
    }
    while (n < max && a[n] == b[n]) ++n;
    return n;
}

int MatchFinder::Longest(uint32_t pos, uint32_t limit, int chain, int nice,
                         uint32_t *distance) const {
    const int max = int(limit - pos < uint32_t(kMaxMatch) ? limit - pos : kMaxMatch);
    if (max < kMinMatch) return 0;
    if (nice > max) nice = max;
    const uint8_t *here = At(pos);
    int best = 0;
    const uint32_t near = Latest3(pos, here);
    if (near != kNone) {
        best = MatchLength(here, At(near), max);
        *distance = pos - near;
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
            *distance = pos - cur;
            if (len >= nice) break;
        }
    }
    return best >= 4 || near != kNone ? best : 0;
}

int MatchFinder::All(uint32_t pos, uint32_t limit, int chain, int nice,
                     MatchCandidate *out) const {
    const int max = int(limit - pos < uint32_t(kMaxMatch) ? limit - pos : kMaxMatch);
    if (max < kMinMatch) return 0;
    if (nice > max) nice = max;
    const uint8_t *here = At(pos);
    int best = 0;
    int count = 0;
    const uint32_t near = Latest3(pos, here);
    if (near != kNone) {
        best = MatchLength(here, At(near), max);
        out[count++] = MatchCandidate{uint16_t(best), pos - near};
        if (best >= nice) return count;
    }
    if (max < 4) return count;
    const uint32_t head = Load32(here);
    if (best < 3) best = 3;
    for (uint32_t cur = First4(pos, here); cur != kNone && chain-- > 0; cur = Older(pos, cur)) {
        const uint8_t *there = At(cur);
        if (there[best] != here[best] || Load32(there) != head) continue;
        const int len = MatchLength(here, there, max);
        if (len > best) {
            best = len;
            out[count++] = MatchCandidate{uint16_t(len), pos - cur};
            if (len >= nice) break;
        }
    }
    return count;
}

}  // namespace lh5
