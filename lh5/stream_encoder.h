// The encoder's working parts behind `Encoder` (encoder.h): the match finder's sliding buffer,
// the parse, the block splitter and the bit writer. Besides the stream itself it can be given the
// bytes that come before it (history: at most one window), which matches may reach back into but
// which are not encoded; that is how a piece of a longer stream is encoded on its own, as the
// one-thread encoder would have seen it, and joined to the pieces around it (piece_encoder.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lh5/block_splitter.h"
#include "lh5/block_writer.h"
#include "lh5/encoder.h"
#include "lh5/match_finder.h"
#include "lh5/parser.h"

namespace lh5 {

class StreamEncoder {
public:
    StreamEncoder(Options options, Encoder::Sink sink);
    StreamEncoder(const StreamEncoder &) = delete;
    StreamEncoder &operator=(const StreamEncoder &) = delete;

    // Before the first Write, for a piece of a longer stream: the bytes just before the piece (of
    // which the last kWindowSize are kept). The optimal parse then finds its first prices with a
    // pass of their own, as none come from the piece before.
    void StartAsPiece(const uint8_t *history, size_t size);
    // Input beyond 4 GiB - 1 in total is refused (returns false; nothing more is taken).
    bool Write(const uint8_t *data, size_t size);
    // Writes the last block and the last byte, padded with zero bits; returns how many there are
    // (0..7), so that a stream that follows can take their place.
    int Finish();

    uint64_t bytesIn() const { return bytesIn_; }
    uint64_t bytesOut() const { return bytesOut_; }

private:
    void ParseUpTo(uint32_t stop, uint32_t limit);
    void Drain();

    Options options_;
    Encoder::Sink sink_;
    MatchFinder finder_;
    LazyParser lazy_;
    OptimalParser optimal_;
    std::vector<uint8_t> out_;
    BitWriter bits_;
    BlockSplitter blocks_;
    uint32_t pos_ = 0;      // next position to parse
    uint32_t history_ = 0;  // bytes of history still to enter into the parse's search
    uint64_t bytesIn_ = 0;
    uint64_t bytesOut_ = 0;
    bool finished_ = false;
    int padding_ = 0;
};

}  // namespace lh5
