// One piece of a longer stream, encoded on its own as whole blocks, so that pieces can be encoded
// at the same time (by lh5pack's workers) and joined in order into one stream (bit_joiner.h). The
// window before the piece is in its match search, as it would be for the one-thread encoder, so
// matches reach back across the cut; what a piece loses is its first prices (a piece starts from
// the encoder's initial ones) and the block that would have run across the cut.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lh5/encoder.h"

namespace lh5 {

struct EncodedPiece {
    std::vector<uint8_t> bytes;  // the piece's blocks, the last byte padded with zero bits
    uint64_t bits = 0;           // how many bits of bytes are the piece's
};

// Encodes piece; history is the input just before it (only its last window is used, and it may
// be empty for the first piece). Pure: the same bytes always give the same piece.
EncodedPiece EncodePiece(std::span<const uint8_t> history, std::span<const uint8_t> piece,
                         Options options);

}  // namespace lh5
