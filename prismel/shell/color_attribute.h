// Colour values (foreground in the low 16 bits, background in the high 16, a half of 0xFFFF
// inherited) become the host's one-byte attributes: foreground nibble low, background nibble high.
#pragma once

#include <cstdint>

namespace prismel {

constexpr uint32_t InheritedHalf = 0xFFFF;

inline uint32_t foregroundHalf(int32_t color) { return static_cast<uint32_t>(color) & 0xFFFF; }
inline uint32_t backgroundHalf(int32_t color) { return static_cast<uint32_t>(color) >> 16; }

inline int toAttribute(uint32_t foreground, uint32_t background) {
  return static_cast<int>((foreground & 0xF) | ((background & 0xF) << 4));
}

// A type's default attribute: its colour with inherited halves taken as 0.
inline int defaultAttribute(int32_t color) {
  uint32_t fg = foregroundHalf(color), bg = backgroundHalf(color);
  return toAttribute(fg == InheritedHalf ? 0 : fg, bg == InheritedHalf ? 0 : bg);
}

// A colour shown over the default attribute: inherited halves take the default's halves.
inline int attributeOver(int32_t color, int defaultAttr) {
  uint32_t fg = foregroundHalf(color), bg = backgroundHalf(color);
  return toAttribute(fg == InheritedHalf ? static_cast<uint32_t>(defaultAttr & 0xF) : fg,
                     bg == InheritedHalf ? static_cast<uint32_t>(defaultAttr >> 4) : bg);
}

}  // namespace prismel
