// Huffman code lengths and canonical codes for the encoder. -lh5- sends each code as its
// lengths; the decoder assigns codes by length and, within a length, by symbol, so the encoder
// only chooses the lengths (none above 16) and derives the codes the same way.
#pragma once

#include <cstdint>

#include "lh5/format.h"

namespace lh5 {

constexpr int kMaxCodeLength = format::kMaxCodeLength;
constexpr int kMaxSymbols = int(format::NC);  // the largest alphabet of -lh5-

// Lengths of an optimal prefix code for freq[0..n) (n <= kMaxSymbols) with no length above
// maxLength (<= kMaxCodeLength). Unused
// symbols get 0. With fewer than two used symbols every length is 0: such a code is sent in the
// single-symbol form instead.
void BuildLengths(const uint32_t *freq, int n, int maxLength, uint8_t *lengths);

// The canonical codes of those lengths (codes[i] holds lengths[i] bits, right-aligned).
void BuildCodes(const uint8_t *lengths, int n, uint16_t *codes);

}  // namespace lh5
