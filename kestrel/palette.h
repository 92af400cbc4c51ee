// The sixteen text-mode colours of the host attribute byte (foreground in the low nibble,
// background in the high nibble): 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 dark grey, 9-15 the bright forms. Their RGB values are the VGA palette; the
// ANSI colour numbers differ in order (ANSI has red at 1 and blue at 4).
#ifndef KESTREL_PALETTE_H
#define KESTREL_PALETTE_H

#include <array>
#include <cstdint>

namespace kestrel {

struct Rgb {
    uint8_t r, g, b;
};

inline constexpr std::array<Rgb, 16> kVgaPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Text-mode colour 0-7 to the ANSI colour of the same hue (bright forms add 8 on both sides).
inline constexpr std::array<int, 8> kAnsiHue{0, 4, 2, 6, 1, 5, 3, 7};

inline int ansiColor(int textModeColor) {
    return kAnsiHue[textModeColor & 7] + (textModeColor & 8);
}

}  // namespace kestrel

#endif
