// Chooses where blocks end. Symbols arrive in chunks; each chunk either joins the open block or,
// when sending the two with codes of their own is cheaper than one block with a shared code
// (headers counted), starts a new one. A block never exceeds 65535 symbols.
#pragma once

#include <cstddef>
#include <vector>

#include "lh5/block_writer.h"

namespace lh5 {

class BlockSplitter {
public:
    // Smaller chunks let blocks follow the statistics more closely, at the price of weighing
    // more candidate blocks.
    static constexpr size_t kDefaultChunkSymbols = 4096;
    BlockSplitter(BitWriter &out, size_t chunkSymbols = kDefaultChunkSymbols)
        : out_(out), chunkSymbols_(chunkSymbols) {}

    void Add(Symbol s) {
        chunk_.push_back(s);
        chunkStats_.Add(s);
        if (chunk_.size() == chunkSymbols_) TakeChunk();
    }
    // Writes what is left.
    void Finish();

private:
    void TakeChunk();
    void WriteOpenBlock();

    BitWriter &out_;
    size_t chunkSymbols_;
    std::vector<Symbol> block_;
    BlockStats blockStats_;
    uint64_t blockBits_ = 0;
    std::vector<Symbol> chunk_;
    BlockStats chunkStats_;
};

}  // namespace lh5
