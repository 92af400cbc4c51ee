// Binary-tree match search (see tree_finder.h).
#include "lh5/tree_finder.h"

#include "lh5/common_run.h"

namespace lh5 {

TreeFinder::TreeFinder()
    : head_(size_t(1) << kHashBits, kNone), children_(2 * size_t(kWindowSize), kNone) {}

int TreeFinder::FindAndEnter(const MatchFinder &bytes, uint32_t pos, uint32_t limit, int depth,
                             MatchCandidate *out) {
    const uint32_t max = limit - pos < uint32_t(kMaxMatch) ? limit - pos : uint32_t(kMaxMatch);
    if (max < uint32_t(kMinMatch)) return 0;  // too near the end to start a match or be one
    const uint8_t *here = bytes.At(pos);
    const uint32_t h =
        ((uint32_t(here[0]) << 16 | uint32_t(here[1]) << 8 | here[2]) * 2654435761u) >>
        (32 - kHashBits);
    uint32_t cur = head_[h];
    head_[h] = pos;

    // The new node's two subtrees are filled as the walk goes: smaller holds the slot where the
    // next node found below pos goes, larger the slot for the next one above it.
    uint32_t *smaller = &children_[2 * (pos & (kWindowSize - 1))];
    uint32_t *larger = smaller + 1;
    uint32_t lenSmaller = 0, lenLarger = 0;  // common lengths with the nodes on either side
    uint32_t best = uint32_t(kMinMatch) - 1;
    int count = 0;
    for (;;) {
        if (cur == kNone || pos - cur > kMaxDistance || depth-- <= 0) {
            *smaller = *larger = kNone;
            return count;
        }
        const uint8_t *there = bytes.At(cur);
        uint32_t *const pair = &children_[2 * (cur & (kWindowSize - 1))];
        // Both neighbours share this many bytes with pos, so the candidate between them does too.
        uint32_t len = lenSmaller < lenLarger ? lenSmaller : lenLarger;
        len += uint32_t(CommonForward(here + len, there + len, max - len));
        if (len > best) {
            out[count++] = MatchCandidate{uint16_t(len), uint16_t(best + 1), pos - cur};
            best = len;
        }
        if (len == max) {
            // As long as pos can tell: cur's subtrees become pos's, and cur leaves the tree.
            *smaller = pair[0];
            *larger = pair[1];
            return count;
        }
        if (there[len] < here[len]) {
            *smaller = cur;
            smaller = &pair[1];
            cur = pair[1];
            lenSmaller = len;
        } else {
            *larger = cur;
            larger = &pair[0];
            cur = pair[0];
            lenLarger = len;
        }
    }
}

}  // namespace lh5
