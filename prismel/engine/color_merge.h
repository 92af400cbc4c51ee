// Colours of nested constructs inherit from what surrounds them: a half of 0xFFFF takes the
// enclosing half.
#pragma once

#include <cstdint>

namespace prismel {

// value with each 0xFFFF half taken from outer; value unchanged when outer is -1.
inline int32_t mergeColor(int32_t value, int32_t outer) {
  if (outer == -1) return value;
  uint32_t v = static_cast<uint32_t>(value);
  const uint32_t o = static_cast<uint32_t>(outer);
  if ((v & 0xFFFF0000u) == 0xFFFF0000u) v = (v & 0x0000FFFFu) | (o & 0xFFFF0000u);
  if ((v & 0x0000FFFFu) == 0x0000FFFFu) v = (v & 0xFFFF0000u) | (o & 0x0000FFFFu);
  return static_cast<int32_t>(v);
}

}  // namespace prismel
