// The bit-level side of the encoder: the MSB-first bit writer and the blocks of -lh5- (symbol
// count, pre-tree, literal/length code, position code, then the symbols), plus the exact size in
// bits a block would take, which the encoder uses to choose its block boundaries.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lh5/format.h"

namespace lh5 {

// The format's constants, shared with APPLIER's decoder.
constexpr int NC = int(format::NC);  // literal/length symbols: 256 literals, match lengths 3..256
constexpr int NP = int(format::NP);  // position symbols: 0 for distance 1, else bit length of d-1
constexpr int NT = int(format::NT);  // pre-tree symbols
constexpr int kMinMatch = format::kMinMatch;
constexpr int kMaxMatch = format::kMaxMatch;
constexpr uint32_t kWindowSize = format::kWindowSize;
// The farthest match we send. One short of the window so that no decoder meets the corner where
// the source byte is the one being overwritten.
constexpr uint32_t kMaxDistance = kWindowSize - 1;
constexpr size_t kMaxBlockSymbols = format::kMaxBlockSymbols;

// One LZSS symbol: a literal (code < 256) or a match (code = length + kMatchBias) whose
// distance-1 is in `distance`.
struct Symbol {
    uint16_t code;
    uint16_t distance;
};

inline Symbol Literal(uint8_t byte) { return Symbol{byte, 0}; }
inline Symbol Match(int length, uint32_t distance) {
    return Symbol{uint16_t(length + int(format::kMatchBias)), uint16_t(distance - 1)};
}

// The position symbol of distance-1.
inline int PositionSymbol(uint32_t d) { return int(std::bit_width(d)); }

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t> &out) : out_(out) {}
    // Appends the low `bits` bits of value (bits <= 16), most significant first. Whole 32-bit
    // words go out at once; fewer than 32 bits wait in the accumulator.
    void Put(int bits, uint32_t value) {
        acc_ = (acc_ << bits) | value;
        count_ += bits;
        if (count_ >= 32) {
            count_ -= 32;
            const uint32_t w = uint32_t(acc_ >> count_);
            const uint8_t bytes[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8),
                                      uint8_t(w)};
            out_.insert(out_.end(), bytes, bytes + 4);
        }
    }
    // Sends what waits, the last byte padded with zero bits.
    void Flush() {
        if (count_ % 8) Put(8 - count_ % 8, 0);
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(uint8_t(acc_ >> count_));
        }
    }

private:
    std::vector<uint8_t> &out_;
    uint64_t acc_ = 0;
    int count_ = 0;
};

// Symbol frequencies of a block (or of a candidate block).
struct BlockStats {
    uint32_t c[NC] = {};
    uint32_t p[NP] = {};
    size_t symbols = 0;

    void Add(Symbol s) {
        ++c[s.code];
        if (s.code >= 256) ++p[PositionSymbol(s.distance)];
        ++symbols;
    }
    void Add(const BlockStats &o);
};

// Exact size in bits of a block with these statistics (header included).
uint64_t BlockBits(const BlockStats &stats);

// Writes one block (1..kMaxBlockSymbols symbols).
void WriteBlock(BitWriter &out, const Symbol *symbols, size_t count);

}  // namespace lh5
