// A set of byte values, the one set type of the pattern analysis and of the engine's tables.
#pragma once

#include <cstdint>

namespace prismel {

struct ByteSet {
  uint64_t bits[4];

  void clear() { bits[0] = bits[1] = bits[2] = bits[3] = 0; }
  void fill() { bits[0] = bits[1] = bits[2] = bits[3] = ~uint64_t(0); }
  void add(unsigned b) { bits[(b >> 6) & 3] |= uint64_t(1) << (b & 63); }
  bool has(unsigned b) const { return (bits[(b >> 6) & 3] >> (b & 63)) & 1; }
  void unite(const ByteSet& o) {
    for (int i = 0; i < 4; ++i) bits[i] |= o.bits[i];
  }
  bool empty() const { return !(bits[0] | bits[1] | bits[2] | bits[3]); }
};

}  // namespace prismel
