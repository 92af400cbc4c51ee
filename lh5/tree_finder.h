// The optimal parse's match search: a binary search tree per three-byte hash over the positions
// of the last window, ordered by the bytes that follow each position. Searching a position and
// entering it are one walk from the root: every node passed is a candidate, the common length
// with the nodes to either side only grows, and the walk splits the tree around the new position,
// which becomes the root. So the walk meets each longer match in a few steps where a hash chain
// would pass every position that shares four bytes (thousands in text), and it yields every
// length improvement with its nearest distance, which is what the cheapest-path search weighs.
// The bytes are the match finder's sliding buffer; positions are stream offsets, as there.
#pragma once

#include <cstdint>
#include <vector>

#include "lh5/match_finder.h"

namespace lh5 {

// A match the optimal parse may take at a position.
struct MatchCandidate {
    uint16_t length;
    // The shortest length the optimal parse weighs for this candidate: above the candidate before
    // it at the same position, or the length itself where only the whole match is worth a look.
    uint16_t shortest;
    uint32_t distance;
};

class TreeFinder {
public:
    TreeFinder();

    // Searches pos and enters it: stores in out the candidates of rising length (at most
    // kMaxMatch, each with the nearest distance met for it, matches ending by limit, shortest
    // one above the length before it) and returns how many (out must hold kMaxMatch). depth
    // bounds the nodes visited. Positions must be entered in rising order.
    int FindAndEnter(const MatchFinder &bytes, uint32_t pos, uint32_t limit, int depth,
                     MatchCandidate *out);

private:
    static constexpr int kHashBits = 16;
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    std::vector<uint32_t> head_;      // root of each three-byte hash's tree
    std::vector<uint32_t> children_;  // per position (mod window): smaller, then larger subtree
};

}  // namespace lh5
