// Code lengths by the two-queue Huffman construction over the sorted leaves, then, when a length
// exceeds the limit, the counts are rebalanced: every overlong leaf is lifted to the limit and
// the excess of the Kraft sum is paid back one unit at a time by moving a shallower leaf one
// level down. The lengths are then handed out again, shortest to the most frequent symbols.
#include "lh5/huffman.h"

#include <algorithm>

namespace lh5 {

void BuildLengths(const uint32_t *freq, int n, int maxLength, uint8_t *lengths) {
    // Fixed arrays: this runs for every candidate block the splitter weighs.
    // The used symbols in order of rising frequency, ties to the lower symbol first: a stable
    // radix sort by frequency, a byte at a time, of the symbols in their own order (a comparison
    // sort of the few hundred keys took a tenth of the default encoder's time on programs).
    int leaves[kMaxSymbols];
    int m = 0;
    uint32_t all = 0;
    for (int i = 0; i < n; ++i) {
        lengths[i] = 0;
        if (freq[i] != 0) leaves[m++] = i;
        all |= freq[i];
    }
    if (m < 2) return;
    int sorted[kMaxSymbols];
    for (int shift = 0; shift < 32 && (all >> shift) != 0; shift += 8) {
        uint32_t start[257] = {};
        for (int i = 0; i < m; ++i) ++start[((freq[leaves[i]] >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (int i = 0; i < m; ++i) sorted[start[(freq[leaves[i]] >> shift) & 0xFF]++] = leaves[i];
        std::copy(sorted, sorted + m, leaves);
    }

    // Nodes 0..m-1 are the leaves, m..2m-2 the internal nodes in order of creation, whose
    // weights rise too; so the two lightest are always at the heads of the two queues.
    uint64_t weight[2 * kMaxSymbols];
    int parent[2 * kMaxSymbols];
    for (int i = 0; i < m; ++i) weight[i] = freq[leaves[i]];
    int leaf = 0, internal = m;
    for (int k = m; k < 2 * m - 1; ++k) {
        int pick[2];
        for (int &p : pick) {
            if (leaf < m && (internal >= k || weight[leaf] <= weight[internal])) {
                p = leaf++;
            } else {
                p = internal++;
            }
        }
        weight[k] = weight[pick[0]] + weight[pick[1]];
        parent[pick[0]] = parent[pick[1]] = k;
    }
    int depth[2 * kMaxSymbols];
    depth[2 * m - 2] = 0;
    for (int k = 2 * m - 3; k >= 0; --k) depth[k] = depth[parent[k]] + 1;

    // Count the leaves per length, overlong ones at the limit.
    uint32_t count[kMaxCodeLength + 1] = {};
    for (int i = 0; i < m; ++i) ++count[std::min(depth[i], maxLength)];
    uint64_t kraft = 0;
    for (int l = 1; l <= maxLength; ++l) kraft += uint64_t(count[l]) << (maxLength - l);
    const uint64_t full = uint64_t(1) << maxLength;
    while (kraft > full) {
        // A leaf at l < maxLength goes one level down, taking a leaf from the limit as its new
        // sibling: the Kraft sum drops by exactly one unit of the deepest level.
        int l = maxLength - 1;
        while (count[l] == 0) --l;
        --count[l];
        count[l + 1] += 2;
        --count[maxLength];
        --kraft;
    }
    // Longest lengths to the rarest symbols.
    int next = 0;
    for (int l = maxLength; l >= 1; --l)
        for (uint32_t c = 0; c < count[l]; ++c) lengths[leaves[next++]] = uint8_t(l);
}

void BuildCodes(const uint8_t *lengths, int n, uint16_t *codes) {
    uint32_t count[kMaxCodeLength + 2] = {};
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    uint32_t next[kMaxCodeLength + 2] = {};
    uint32_t code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }
    for (int i = 0; i < n; ++i) {
        codes[i] = lengths[i] ? uint16_t(next[lengths[i]]++) : 0;
    }
}

}  // namespace lh5
