// Finds earlier occurrences for the LZSS parse: hash chains over three-byte prefixes, reaching
// back at most kMaxDistance bytes. Positions are offsets in the whole stream (below 4 GiB); the
// bytes live in a sliding buffer that keeps the last window's worth of history in front of the
// bytes not yet parsed, so the encoder never holds more than that buffer of its input.
#pragma once

#include <cstdint>
#include <vector>

#include "lh5/block_writer.h"

namespace lh5 {

struct MatchCandidate {
    uint16_t length;
    uint32_t distance;
};

class MatchFinder {
public:
    static constexpr size_t kBufferSize = 1 << 18;

    MatchFinder();

    // The buffered bytes: stream positions [base(), end()).
    uint32_t base() const { return base_; }
    uint32_t end() const { return base_ + uint32_t(fill_); }
    const uint8_t *At(uint32_t pos) const { return buffer_.data() + (pos - base_); }
    size_t Room() const { return kBufferSize - fill_; }
    // Appends up to Room() bytes; returns how many were taken.
    size_t Append(const uint8_t *data, size_t size);
    // Drops the bytes before keepFrom (everything the next matches cannot reach).
    void Slide(uint32_t keepFrom);

    // Enters pos into its chain; needs 3 bytes at pos.
    void Insert(uint32_t pos) {
        const uint32_t h = Hash(At(pos));
        prev_[pos & (kWindowSize - 1)] = head_[h];
        head_[h] = pos;
    }

    // The longest match at pos that ends by limit (at most kMaxMatch long), looking at no more
    // than `chain` candidates and stopping at one of `nice` bytes. Returns its length (0 when
    // none of kMinMatch bytes was found) and sets *distance.
    int Longest(uint32_t pos, uint32_t limit, int chain, int nice, uint32_t *distance) const;

    // Every length improvement along the chain: candidates of rising length, each with the
    // nearest distance found for it. Returns how many were stored (at most kMaxMatch).
    int All(uint32_t pos, uint32_t limit, int chain, int nice, MatchCandidate *out) const;

private:
    static constexpr int kHashBits = 15;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static uint32_t Hash(const uint8_t *p) {
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    // The next older position with the same hash, or kNone when beyond reach.
    uint32_t Older(uint32_t pos, uint32_t from) const {
        const uint32_t p = prev_[from & (kWindowSize - 1)];
        if (p == kNone || p >= from || pos - p > kMaxDistance) return kNone;
        return p;
    }
    static int MatchLength(const uint8_t *a, const uint8_t *b, int max);

    std::vector<uint8_t> buffer_;
    size_t fill_ = 0;
    uint32_t base_ = 0;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> prev_;
};

}  // namespace lh5
