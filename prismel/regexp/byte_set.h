// A set of byte values, the one set type of the pattern analysis and of the engine's tables.
#pragma once

#include <cstdint>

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
  constexpr bool empty() const { return !(bits[0] | bits[1] | bits[2] | bits[3]); }

  // The compiled pattern keeps its sets as 32-byte bitmaps (value v is bit v mod 8 of byte
  // v div 8, char_class.h); these convert.
  static ByteSet fromBitmap(const unsigned char* bitmap) {
    ByteSet s;
    s.clear();
    for (unsigned b = 0; b < 256; ++b)
      if ((bitmap[b >> 3] >> (b & 7)) & 1) s.add(b);
    return s;
  }
  void toBitmap(unsigned char* bitmap) const {
    for (int i = 0; i < 32; ++i) bitmap[i] = 0;
    for (unsigned b = 0; b < 256; ++b)
      if (has(b)) bitmap[b >> 3] = static_cast<unsigned char>(bitmap[b >> 3] | (1 << (b & 7)));
  }
};

}  // namespace prismel
