// The cheapest commands for a gap between two matched runs: the old bytes and the new bytes the
// runs leave between them, aligned byte by byte with Copy, Replace, Insert and Skip so that the
// packed cost (literals by their price, one price per command) is the least. Short common runs
// between edits, a replace against a copy and an insert, an insert of a line that shifted the rest:
// all are weighed by the same prices.
#pragma once

#include <cstdint>
#include <vector>

#include "mkupdate/patch_price.h"

namespace mkupdate {

struct GapCommand {
    uint8_t kind;  // applier::PatchKind
    uint64_t length;
};

// Gaps with more cells (old bytes x new bytes) than this are left to the paired writer.
constexpr uint64_t kAlignCells = uint64_t(1) << 8;
// The same in binary files, where the gaps that the finer anchors leave are mostly code that
// moved by a few bytes among changed addresses, and the alignment finds the shift that the
// paired writer misses: postgresql-15 5368385 -> 5346808 bytes and libssl3 592622 -> 590446
// at 1.3x the build time (4096 cells: 5355133 at 1.13x; 65536: 5345959 at 1.55x).
constexpr uint64_t kAlignCellsBinary = uint64_t(1) << 14;

// The commands that turn old[0..oldLength) into new[0..newLength). With `openEnd` (the gap that
// ends the file) old bytes after the last one used need no Skip and are not covered.
std::vector<GapCommand> alignGap(const uint8_t *old, uint64_t oldLength, const uint8_t *neu,
                                 uint64_t newLength, bool openEnd, const PatchPrices &prices);

}  // namespace mkupdate
