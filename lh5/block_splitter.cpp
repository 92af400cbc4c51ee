// Block boundaries (see block_splitter.h).
#include "lh5/block_splitter.h"

namespace lh5 {

// Greedily merges each chunk into the open block, or writes that block out and lets the chunk open
// the next one.
void BlockSplitter::WriteOpenBlock() {
    if (!block_.empty()) WriteBlock(out_, block_.data(), block_.size(), blockStats_);
    block_.clear();
    blockStats_ = BlockStats();
    blockBits_ = 0;
}

void BlockSplitter::TakeChunk() {
    if (chunk_.empty()) return;
    const uint64_t chunkBits = BlockBits(chunkStats_);
    bool join = false;
    if (!block_.empty() && block_.size() + chunk_.size() <= kMaxBlockSymbols) {
        BlockStats merged = blockStats_;
        merged.Add(chunkStats_);
        const uint64_t mergedBits = BlockBits(merged);
        // Both sides include headers; on a tie the chunk joins.
        if (mergedBits <= blockBits_ + chunkBits) {
            join = true;
            blockStats_ = merged;
            blockBits_ = mergedBits;
        }
    }
    if (!join) {
        // Must come before the assignments, since it resets blockStats_ and blockBits_.
        WriteOpenBlock();
        blockStats_ = chunkStats_;
        blockBits_ = chunkBits;
    }
    block_.insert(block_.end(), chunk_.begin(), chunk_.end());
    chunk_.clear();
    chunkStats_ = BlockStats();
}

void BlockSplitter::Finish() {
    // The last, possibly partial chunk may still join the open block, so it goes first.
    TakeChunk();
    WriteOpenBlock();
}

}  // namespace lh5
