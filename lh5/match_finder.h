// Finds earlier occurrences for the lazy LZSS parse, reaching back at most kMaxDistance bytes: hash
// chains over four-byte prefixes, plus the latest position of each three-byte prefix for the
// shortest matches. Chains of three-byte prefixes would be long with candidates that share only
// those three bytes; this way a chain step is nearly always a match of four or more. Positions are
// offsets in the whole stream (below 4 GiB); the bytes live in a sliding buffer that keeps the last
// window's worth of history in front of the bytes not yet parsed, so the encoder never holds more
// than that buffer of its input.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "lh5/block_writer.h"

namespace lh5 {

class MatchFinder {
public:
    static constexpr size_t kBufferSize = 1 << 18;
    // Bytes after the buffer that word loads near its end may touch (their value never counts).
    static constexpr size_t kSlack = 8;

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

    // Enters pos into the tables; needs 4 bytes at pos (the last three positions of the input
    // are never entered: no later match could start there).
    void Insert(uint32_t pos) {
        const uint32_t v = Load32(At(pos));
        head3_[Hash3(v)] = pos;
        const uint32_t h = Hash4(v);
        prev_[pos & (kWindowSize - 1)] = head_[h];
        head_[h] = pos;
    }

    // The longest match at pos that ends by limit (at most kMaxMatch long), looking at no more
    // than `chain` candidates and stopping at one of `nice` bytes. Returns its length (0 when
    // none of kMinMatch bytes was found) and sets *distance.
    int Longest(uint32_t pos, uint32_t limit, int chain, int nice, uint32_t *distance) const;

private:
    static constexpr int kHashBits = 15;
    static constexpr int kHash3Bits = 14;
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static uint32_t Load32(const uint8_t *p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Of the first three or four bytes, loaded little-endian or not: the hash only has to be the
    // same for the same bytes.
    static uint32_t Hash3(uint32_t v) { return ((v << 8) * 2654435761u) >> (32 - kHash3Bits); }
    static uint32_t Hash4(uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); }
    // The latest position with the three bytes at pos, or kNone.
    uint32_t Latest3(uint32_t pos, const uint8_t *here) const {
        const uint32_t c = head3_[Hash3(Load32(here))];
        if (c == kNone || c >= pos || pos - c > kMaxDistance) return kNone;
        const uint8_t *there = At(c);
        return there[0] == here[0] && there[1] == here[1] && there[2] == here[2] ? c : kNone;
    }
    // The newest position of pos's four-byte chain, or kNone.
    uint32_t First4(uint32_t pos, const uint8_t *here) const {
        const uint32_t c = head_[Hash4(Load32(here))];
        return c == kNone || c >= pos || pos - c > kMaxDistance ? kNone : c;
    }
    // The next older position with the same hash, or kNone when beyond reach.
    uint32_t Older(uint32_t pos, uint32_t from) const {
        const uint32_t p = prev_[from & (kWindowSize - 1)];
        if (p == kNone || p >= from || pos - p > kMaxDistance) return kNone;
        return p;
    }
    static int MatchLength(const uint8_t *a, const uint8_t *b, int max);
    template <typename Take>
    int WalkCandidates(uint32_t pos, uint32_t limit, int chain, int nice, Take take) const;

    std::vector<uint8_t> buffer_;
    size_t fill_ = 0;
    uint32_t base_ = 0;
    std::vector<uint32_t> head_;   // newest position of each four-byte hash
    std::vector<uint32_t> prev_;   // per position (mod window): the next older of its chain
    std::vector<uint32_t> head3_;  // newest position of each three-byte hash
};

}  // namespace lh5
