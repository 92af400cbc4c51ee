// Pieces of a stream (see piece_encoder.h).
#include "lh5/piece_encoder.h"

#include "lh5/stream_encoder.h"

namespace lh5 {

// Runs a StreamEncoder of its own over the piece and gathers what its sink receives, along with
// the exact bit count.
EncodedPiece EncodePiece(std::span<const uint8_t> history, std::span<const uint8_t> piece,
                         Options options) {
    EncodedPiece result;
    StreamEncoder encoder(options, [&](const uint8_t *data, size_t size) {
        result.bytes.insert(result.bytes.end(), data, data + size);
    });
    // Must come before Write: once input has been taken, this call does nothing.
    encoder.StartAsPiece(history.data(), history.size());
    encoder.Write(piece.data(), piece.size());
    const int padding = encoder.Finish();
    // With 10 bytes and 3 bits of padding, the piece is 77 bits long.
    result.bits = uint64_t(result.bytes.size()) * 8 - uint64_t(padding);
    return result;
}

}  // namespace lh5
