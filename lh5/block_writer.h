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
    ~BitWriter() { Send(); }
    BitWriter(const BitWriter &) = delete;
    BitWriter &operator=(const BitWriter &) = delete;
    // Appends the low `bits` bits of value (bits <= 32), most significant first. Whole 32-bit
    // words go into a small buffer, which goes to the output when full; fewer than 32 bits wait
    // in the accumulator.
    void Put(int bits, uint32_t value) {
        acc_ = (acc_ << bits) | value;
        count_ += bits;
        if (count_ >= 32) {
            count_ -= 32;
            const uint32_t w = uint32_t(acc_ >> count_);
            uint8_t *p = buffer_ + used_;
            p[0] = uint8_t(w >> 24);
            p[1] = uint8_t(w >> 16);
            p[2] = uint8_t(w >> 8);
            p[3] = uint8_t(w);
            used_ += 4;
            if (used_ == sizeof buffer_) Send();
        }
    }
    // Sends what waits, the last byte padded with zero bits; returns how many (0..7).
    int Flush() {
        const int padding = (8 - count_ % 8) % 8;
        if (padding) Put(padding, 0);
        Send();
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(uint8_t(acc_ >> count_));
        }
        return padding;
    }

private:
    // Appends the buffered words to the output.
    void Send() {
        out_.insert(out_.end(), buffer_, buffer_ + used_);
        used_ = 0;
    }

    std::vector<uint8_t> &out_;
    uint64_t acc_ = 0;
    int count_ = 0;
    size_t used_ = 0;
    uint8_t buffer_[4096];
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

// Writes one block of 1..kMaxBlockSymbols symbols, whose statistics are stats.
void WriteBlock(BitWriter &out, const Symbol *symbols, size_t count, const BlockStats &stats);

}  // namespace lh5
