// Chooses where blocks end. Symbols arrive in chunks; each chunk either joins the open block or,
// when sending the two with codes of their own is cheaper than one block with a shared code
// (headers counted), starts a new one. A block never exceeds 65535 symbols.
#pragma once

#include <vector>

#include "lh5/block_writer.h"

namespace lh5 {

class BlockSplitter {
public:
    explicit BlockSplitter(BitWriter &out) : out_(out) {}

    void Add(Symbol s) {
        chunk_.push_back(s);
        chunkStats_.Add(s);
        if (chunk_.size() == kChunkSymbols) TakeChunk();
    }
    // Writes what is left.
    void Finish();

private:
    static constexpr size_t kChunkSymbols = 4096;
    void TakeChunk();
    void WriteOpenBlock();

    BitWriter &out_;
    std::vector<Symbol> block_;
    BlockStats blockStats_;
    uint64_t blockBits_ = 0;
    std::vector<Symbol> chunk_;
    BlockStats chunkStats_;
};

}  // namespace lh5
