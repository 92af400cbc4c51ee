// A set of byte values, the one set type of the pattern analysis and of the engine's tables.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace prismel {

struct ByteSet {
  uint64_t bits[4];

  constexpr void clear() { bits[0] = bits[1] = bits[2] = bits[3] = 0; }
  constexpr void fill() { bits[0] = bits[1] = bits[2] = bits[3] = ~uint64_t(0); }
  constexpr void add(unsigned b) { bits[(b >> 6) & 3] |= uint64_t(1) << (b & 63); }
  constexpr bool has(unsigned b) const { return (bits[(b >> 6) & 3] >> (b & 63)) & 1; }
  constexpr void unite(const ByteSet& o) {
    for (int i = 0; i < 4; ++i) bits[i] |= o.bits[i];
  }
  constexpr void invert() {
    for (int i = 0; i < 4; ++i) bits[i] = ~bits[i];
  }
  constexpr bool empty() const { return !(bits[0] | bits[1] | bits[2] | bits[3]); }

  // The compiled pattern keeps its sets as 32-byte bitmaps (value v is bit v mod 8 of byte
  // v div 8, char_class.h); these convert.
  // (On a little-endian machine the two layouts are the same bytes.)
  static ByteSet fromBitmap(const unsigned char* bitmap) {
    ByteSet s;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(s.bits, bitmap, sizeof s.bits);
    } else {
      for (int w = 0; w < 4; ++w) {
        uint64_t word = 0;
        for (int j = 0; j < 8; ++j) word |= uint64_t(bitmap[8 * w + j]) << (8 * j);
        s.bits[w] = word;
      }
    }
    return s;
  }
  void toBitmap(unsigned char* bitmap) const {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(bitmap, bits, sizeof bits);
    } else {
      for (int w = 0; w < 4; ++w)
        for (int j = 0; j < 8; ++j)
          bitmap[8 * w + j] = static_cast<unsigned char>(bits[w] >> (8 * j));
    }
  }
};

}  // namespace prismel
