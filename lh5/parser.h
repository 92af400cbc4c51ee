// The two LZSS parses. Both walk the buffered input from a position, enter every position into
// the match finder's chains, and hand their symbols to the block splitter.
#pragma once

#include <cstdint>
#include <vector>

#include "lh5/block_splitter.h"
#include "lh5/match_finder.h"

namespace lh5 {

// Greedy with one-step lazy evaluation: a match is put off by a literal when the next position
// has a longer one.
class LazyParser {
public:
    // Parses positions from *pos while below stop; matches may reach limit. Advances *pos.
    void Parse(MatchFinder &mf, uint32_t *pos, uint32_t stop, uint32_t limit,
               BlockSplitter &out);
};

// Optimal parse of segments: every position's match candidates are gathered, then the cheapest
// path through the segment is found twice, first with the prices of the previous segment's
// codes, then with those of the first path.
class OptimalParser {
public:
    OptimalParser();
    void Parse(MatchFinder &mf, uint32_t *pos, uint32_t stop, uint32_t limit,
               BlockSplitter &out);

private:
    struct Prices {
        uint32_t literalLength[510];
        uint32_t position[14];  // code bits plus extra bits
    };
    void SetPrices(const BlockStats &stats);
    void Cheapest(const uint8_t *bytes, uint32_t n, std::vector<Symbol> &path);

    Prices prices_;
    std::vector<uint32_t> candidateStart_;  // per position, index into candidates_
    std::vector<MatchCandidate> candidates_;
    std::vector<uint32_t> cost_;
    std::vector<uint32_t> from_;   // per position: the length of the step that reached it
    std::vector<uint16_t> fromDistance_;
};

}  // namespace lh5
