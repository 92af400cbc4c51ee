// Joining pieces bit by bit (see bit_joiner.h).
#include "lh5/bit_joiner.h"

namespace lh5 {

void BitJoiner::Append(const EncodedPiece &piece) {
    const size_t whole = size_t(piece.bits / 8);
    const int tailBits = int(piece.bits % 8);
    const uint8_t *bytes = piece.bytes.data();
    const int k = partialBits_;
    if (k == 0) {
        out_.insert(out_.end(), bytes, bytes + whole);
    } else {
        // Each byte's top 8-k bits finish the waiting byte; its low k bits begin the next.
        out_.reserve(out_.size() + whole);
        for (size_t i = 0; i < whole; ++i) {
            out_.push_back(uint8_t(partial_ | bytes[i] >> k));
            partial_ = uint8_t(bytes[i] << (8 - k));
        }
    }
    if (tailBits > 0) {
        const uint8_t tail = uint8_t(bytes[whole] & (0xFF << (8 - tailBits)));
        partial_ = uint8_t(partial_ | tail >> k);
        if (k + tailBits >= 8) {
            out_.push_back(partial_);
            partial_ = uint8_t(tail << (8 - k));
        }
        partialBits_ = (k + tailBits) % 8;
    }
    Send();
}

void BitJoiner::Finish() {
    if (partialBits_ > 0) out_.push_back(partial_);
    partial_ = 0;
    partialBits_ = 0;
    Send();
}

void BitJoiner::Send() {
    if (out_.empty()) return;
    sink_(out_.data(), out_.size());
    bytesOut_ += out_.size();
    out_.clear();
}

}  // namespace lh5
