// Joins encoded pieces (piece_encoder.h) into one -lh5- stream. A stream is its blocks one after
// the other with nothing between or after them (the decoder stops at the uncompressed size), and
// blocks are not byte-aligned: each piece's bits go on right after the last bit of the piece
// before, and only the stream's last byte is padded.
#pragma once

#include <cstdint>
#include <vector>

#include "lh5/encoder.h"
#include "lh5/piece_encoder.h"

namespace lh5 {

class BitJoiner {
public:
    explicit BitJoiner(Encoder::Sink sink) : sink_(std::move(sink)) {}
    BitJoiner(const BitJoiner &) = delete;
    BitJoiner &operator=(const BitJoiner &) = delete;

    // Appends the piece's bits after those before; whole bytes go to the sink.
    void Append(const EncodedPiece &piece);
    // Sends the last byte, padded with zero bits.
    void Finish();

    uint64_t bytesOut() const { return bytesOut_; }

private:
    void Send();

    Encoder::Sink sink_;
    std::vector<uint8_t> out_;
    uint8_t partial_ = 0;  // the waiting bits, from the top
    int partialBits_ = 0;  // 0..7
    uint64_t bytesOut_ = 0;
};

}  // namespace lh5
