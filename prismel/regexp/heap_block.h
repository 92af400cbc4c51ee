// What a heap block costs, for the owners that bound what they keep (compiled patterns, the
// colour set's schemes): the C library's allocator adds a bookkeeping word to each block and
// rounds it up to 16 bytes, at least 32 on 64-bit systems (less on 32-bit ones, so this is an
// upper bound there).
#pragma once

namespace prismel {

inline long heapBlockBytes(long size) {
  const long block = (size + 8 + 15) & ~15L;
  return block < 32 ? 32 : block;
}

}  // namespace prismel
