// What a patch choice costs once the update is packed, in 1/16 bits. The bytes that a patch
// carries (Insert and Replace) are literals for the -lh5- encoder that follows, and its Huffman
// code gives a byte about the bits its frequency earns; so a literal is priced from the new
// file's own byte frequencies, not as a flat 8 bits. What a command costs depends on how many
// there are around it (below).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "applier/patch_command.h"

namespace mkupdate {

constexpr uint32_t kPriceUnit = 16;  // prices are in 1/16 bits

struct PatchPrices {
    uint32_t of[256];                        // a literal byte
    uint32_t command[applier::kPatchKinds];  // a command, by applier::PatchKindIndex
    bool binary = false;                     // the file holds a NUL byte (in the sample)

    explicit PatchPrices(std::span<const uint8_t> data) {
        // A sample of at most about 64 KiB of the bytes tells the frequencies well enough.
        const size_t stride = data.size() / 65536 + 1;
        uint64_t count[256] = {}, seen = 0;
        for (size_t k = 0; k < data.size(); k += stride, ++seen) ++count[data[k]];
        const double total = double(seen) + 256.0;  // every byte at least once
        for (int b = 0; b < 256; ++b) {
            const double bits = std::log2(total / (double(count[b]) + 1.0));
            of[b] = uint32_t(std::clamp(bits, 1.0, 12.0) * kPriceUnit);
        }
        // Binary patches are long runs of Copy and Replace (an address changed here and there):
        // their command bytes pack to about 3 bits each, while an Insert or a Skip among them
        // (under 2% of the commands) breaks the pattern the packer follows. Text patches have
        // few commands among many literals, each about a byte.
        binary = count[0] > 0;
        for (uint8_t kind : {applier::PatchSkip, applier::PatchCopy, applier::PatchInsert,
                             applier::PatchReplace}) {
            const bool common = kind == applier::PatchCopy || kind == applier::PatchReplace;
            command[applier::PatchKindIndex(kind)] = !binary  ? 8 * kPriceUnit
                                                     : common ? 4 * kPriceUnit
                                                              : 16 * kPriceUnit;
        }
    }
};

}  // namespace mkupdate
