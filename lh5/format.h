// The -lh5- stream format as both of its sides see it: the alphabets, the bit widths of the
// counts in a block header, the longest code, the window and the match lengths. The decoder and
// the encoder both take these from here, so that the two can never disagree.
#pragma once

#include <cstdint>

namespace lh5::format {

// Literal/length alphabet: 256 literals, then the match lengths 3..256 (symbol - 253 = length).
constexpr uint32_t NC = 510;
// Position alphabet: 0 for distance 1, else the bit length of distance - 1 (0..13).
constexpr uint32_t NP = 14;
// Pre-tree alphabet: code lengths 0..16 and two zero-run items.
constexpr uint32_t NT = 19;

// Bit widths of the counts in a block header: literal/length, position and pre-tree code.
constexpr int CBIT = 9;
constexpr int PBIT = 4;
constexpr int TBIT = 5;

constexpr int kMaxCodeLength = 16;
constexpr uint32_t kWindowSize = 8192;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr uint32_t kMatchBias = 253;  // literal/length symbol - kMatchBias = match length
// Symbols of one block: its count is a 16-bit field.
constexpr uint32_t kMaxBlockSymbols = 65535;

}  // namespace lh5::format
