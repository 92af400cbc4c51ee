// The streaming encoder (see stream_encoder.h): input goes into the match finder's sliding
// buffer; each time the buffer is full, everything that still has a full match length of
// lookahead is parsed, and the buffer slides so that one window of history stays in front of the
// rest.
#include "lh5/stream_encoder.h"

namespace lh5 {
namespace {

// The optimal parse's symbols go into finer chunks: a few more candidate blocks to weigh is
// small beside the parse, and blocks that follow the statistics closely are what it is for.
constexpr size_t kBestChunkSymbols = 1024;
constexpr size_t kFineChunkSymbols = 512;

size_t ChunkSymbols(Options o) {
    if (!o.best) return BlockSplitter::kDefaultChunkSymbols;
    return o.fineBlocks ? kFineChunkSymbols : kBestChunkSymbols;
}

}  // namespace

StreamEncoder::StreamEncoder(Options options, Encoder::Sink sink)
    : options_(options),
      sink_(std::move(sink)),
      optimal_(options.deep),
      bits_(out_),
      blocks_(bits_, ChunkSymbols(options)) {}

void StreamEncoder::StartAsPiece(const uint8_t *history, size_t size) {
    if (bytesIn_ > 0 || pos_ > 0 || finished_) return;
    optimal_.PriceFirstSegmentTwice();
    if (size > kWindowSize) {
        history += size - kWindowSize;
        size = kWindowSize;
    }
    if (size == 0) return;
    finder_.Append(history, size);
    pos_ = history_ = uint32_t(size);
}

void StreamEncoder::ParseUpTo(uint32_t stop, uint32_t limit) {
    // The history goes into the search first, with the stream's first bytes in view.
    if (options_.best) {
        if (history_ > 0) optimal_.Enter(finder_, 0, history_, limit);
        optimal_.Parse(finder_, &pos_, stop, limit, blocks_);
    } else {
        if (history_ > 0) lazy_.Enter(finder_, 0, history_);
        lazy_.Parse(finder_, &pos_, stop, limit, blocks_);
    }
    history_ = 0;
    Drain();
}

void StreamEncoder::Drain() {
    if (out_.empty()) return;
    sink_(out_.data(), out_.size());
    bytesOut_ += out_.size();
    out_.clear();
}

bool StreamEncoder::Write(const uint8_t *data, size_t size) {
    if (finished_ || size > kMaxFramedSize - bytesIn_) return false;
    bytesIn_ += size;
    while (size > 0) {
        const size_t took = finder_.Append(data, size);
        data += took;
        size -= took;
        if (finder_.Room() == 0) {
            // Parse what has a full match length of lookahead, then keep one window of history.
            const uint32_t end = finder_.end();
            ParseUpTo(end - kMaxMatch, end);
            if (pos_ > finder_.base() + kWindowSize) finder_.Slide(pos_ - kWindowSize);
        }
    }
    return true;
}

int StreamEncoder::Finish() {
    if (finished_) return padding_;
    finished_ = true;
    const uint32_t end = finder_.end();
    ParseUpTo(end, end);
    blocks_.Finish();
    padding_ = bits_.Flush();
    Drain();
    return padding_;
}

}  // namespace lh5
