// The optimal parse's binary-tree match search against a full walk of the window: with no bound
// on the nodes visited, the longest candidate at every position is the longest match within
// reach, and every candidate is a real match of exactly its length, lengths rising.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "lh5/match_finder.h"
#include "lh5/tree_finder.h"
#include "tests/lh5/support.h"

namespace lh5test {
namespace {

// The common length of the bytes at a and b, at most max.
uint32_t Common(const uint8_t *a, const uint8_t *b, uint32_t max) {
    uint32_t n = 0;
    while (n < max && a[n] == b[n]) ++n;
    return n;
}

struct TreeCase {
    const char *name;
    Bytes bytes;
};

// Four letters (matches of every length, many equal prefixes), a run with a break (a length that
// reaches the end of the input), repeated blocks, and text.
std::vector<TreeCase> Cases() {
    std::mt19937 rng(7);
    Bytes letters(10000);
    for (auto &b : letters) b = uint8_t('a' + rng() % 4);
    Bytes run(3000, 'x');
    run[1500] = 'y';
    // Blocks of 300 bytes drawn from eight, each copy with a byte changed: matches of the full
    // 256 bytes between like blocks, which end a walk early, among shorter ones.
    Bytes blocks[8];
    for (auto &block : blocks) {
        block.resize(300);
        for (auto &b : block) b = uint8_t('a' + rng() % 8);
    }
    Bytes repeats;
    while (repeats.size() < 10000) {
        Bytes block = blocks[rng() % 8];
        block[rng() % block.size()] = uint8_t('a' + rng() % 8);
        repeats.insert(repeats.end(), block.begin(), block.end());
    }
    const Bytes &text = InputNamed("text_60k");
    return {{"four letters", letters},
            {"run", run},
            {"repeated blocks", repeats},
            {"text", Bytes(text.begin(), text.begin() + 10000)}};
}

TEST(Lh5TreeFinder, LongestCandidateIsTheLongestMatchInReach) {
    for (const TreeCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        lh5::MatchFinder bytes;
        ASSERT_EQ(bytes.Append(c.bytes.data(), c.bytes.size()), c.bytes.size());
        lh5::TreeFinder tree;
        lh5::MatchCandidate out[lh5::kMaxMatch];
        const uint32_t end = uint32_t(c.bytes.size());
        for (uint32_t pos = 0; pos < end; ++pos) {
            const int k = tree.FindAndEnter(bytes, pos, end, 1 << 30, out);
            const uint32_t max = std::min<uint32_t>(end - pos, lh5::kMaxMatch);
            uint32_t longest = 0;
            for (uint32_t d = 1; d <= std::min(pos, lh5::kMaxDistance); ++d) {
                longest = std::max(longest, Common(bytes.At(pos), bytes.At(pos - d), max));
            }
            const uint32_t found = k > 0 ? out[k - 1].length : 0;
            ASSERT_EQ(found, longest >= uint32_t(lh5::kMinMatch) ? longest : 0) << "at " << pos;
            for (int j = 0; j < k; ++j) {
                ASSERT_LE(out[j].distance, std::min(pos, lh5::kMaxDistance)) << "at " << pos;
                ASSERT_GE(out[j].distance, 1u);
                ASSERT_EQ(Common(bytes.At(pos), bytes.At(pos - out[j].distance), max),
                          out[j].length)
                    << "at " << pos;
                // Each candidate's lengths follow those of the one before.
                ASSERT_EQ(out[j].shortest, j > 0 ? out[j - 1].length + 1 : lh5::kMinMatch);
                ASSERT_GE(out[j].length, out[j].shortest);
            }
        }
    }
}

}  // namespace
}  // namespace lh5test
