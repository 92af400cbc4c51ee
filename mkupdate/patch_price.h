// What a patch choice costs once the update is packed, in 1/16 bits. The bytes that a patch
// carries (Insert and Replace) are literals for the -lh5- encoder that follows, and its Huffman
// code gives a byte about the bits its frequency earns; so a literal is priced from the new
// file's own byte frequencies, not as a flat 8 bits. A command byte is a rare symbol among
// them and costs about a whole byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace mkupdate {

constexpr uint32_t kPriceUnit = 16;  // prices are in 1/16 bits
constexpr uint32_t kCommandPrice = 8 * kPriceUnit;

struct LiteralPrices {
    uint32_t of[256];

    explicit LiteralPrices(std::span<const uint8_t> data) {
        // A sample of at most about 64 KiB of the bytes tells the frequencies well enough.
        const size_t stride = data.size() / 65536 + 1;
        uint64_t count[256] = {}, seen = 0;
        for (size_t k = 0; k < data.size(); k += stride, ++seen) ++count[data[k]];
        const double total = double(seen) + 256.0;  // every byte at least once
        for (int b = 0; b < 256; ++b) {
            const double bits = std::log2(total / (double(count[b]) + 1.0));
            of[b] = uint32_t(std::clamp(bits, 1.0, 12.0) * kPriceUnit);
        }
    }
};

}  // namespace mkupdate
