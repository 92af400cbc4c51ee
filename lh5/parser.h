// The two LZSS parses. Both walk the match finder's buffered input from a position, enter every
// position into their search (the lazy parse the hash chains, the optimal parse its tree), and
// hand their symbols to the block splitter.
#pragma once

#include <cstdint>
#include <vector>

#include "lh5/block_splitter.h"
#include "lh5/match_finder.h"
#include "lh5/tree_finder.h"

namespace lh5 {

// What a symbol costs in bits under the codes that recent statistics would give (symbols that
// did not occur keep a price a little above the rarest that did).
struct SymbolPrices {
    uint32_t literalLength[NC];
    uint32_t position[NP];  // code bits plus extra bits

    SymbolPrices();  // before any statistics: literals 8 bits, lengths 6, positions 3 + extra
    void From(const BlockStats &stats);
    // From the statistics of the symbols just parsed plus half of those carried so far: prices
    // that rest on more symbols and still follow the data.
    void Carry(const BlockStats &recent);
    uint32_t Match(int length, uint32_t distance) const {
        return literalLength[length + format::kMatchBias] + position[PositionSymbol(distance - 1)];
    }

private:
    BlockStats carried_;
};

// Greedy with one-step lazy evaluation, weighed in bits: a match is taken only when it costs less
// than its bytes as literals, and put off by a literal when the next position's match covers
// the same bytes for less. The prices follow the statistics of the last few thousand symbols
// (and, halved at each update, of those before).
class LazyParser {
public:
    // Parses positions from *pos while below stop; matches may reach limit. Advances *pos.
    void Parse(MatchFinder &mf, uint32_t *pos, uint32_t stop, uint32_t limit, BlockSplitter &out);
    // Enters the history [from, to) into the search without parsing it.
    void Enter(MatchFinder &mf, uint32_t from, uint32_t to);

private:
    void Emit(Symbol s, BlockSplitter &out);
    SymbolPrices prices_;
    BlockStats recent_;
};

// Optimal parse of segments: every position's match candidates are gathered from the tree, then
// the cheapest path through the segment is found with the prices of the previous segment's codes
// (the deep search finds it again with the prices of that first path).
class OptimalParser {
public:
    explicit OptimalParser(bool deep = false) : deep_(deep) {}
    // The first segment's path is found twice, the second time with the prices of the first
    // path, instead of once with the initial prices: for a piece of a longer stream, which
    // starts without the prices of the segments before it.
    void PriceFirstSegmentTwice() { priceFirstTwice_ = true; }
    void Parse(MatchFinder &mf, uint32_t *pos, uint32_t stop, uint32_t limit, BlockSplitter &out);
    // Enters the history [from, to) into the tree without parsing it (comparing up to limit).
    void Enter(MatchFinder &mf, uint32_t from, uint32_t to, uint32_t limit);

private:
    void Cheapest(const uint8_t *bytes, uint32_t n, std::vector<Symbol> &path);

    bool deep_;
    bool priceFirstTwice_ = false;
    bool first_ = true;  // no segment parsed yet
    TreeFinder tree_;
    SymbolPrices prices_;
    std::vector<uint32_t> candidateStart_;  // per position, index into candidates_
    std::vector<MatchCandidate> candidates_;
    std::vector<uint32_t> cost_;
    std::vector<uint32_t> from_;  // per position: the length of the step that reached it
    std::vector<uint16_t> fromDistance_;
};

}  // namespace lh5
