// Byte categories of code page 866, the character set of the colour set's patterns: its
// Cyrillic letters are letters and word characters, and case folding maps them too.
#pragma once

#include <array>

namespace prismel {

enum CharCategory : unsigned char {
  CategoryUpper = 1,
  CategoryLower = 2,
  CategoryWord = 4,
  CategoryDigit = 8,
};

namespace detail {

constexpr std::array<unsigned char, 256> makeCategories() {
  std::array<unsigned char, 256> t{};
  auto mark = [&t](int from, int to, unsigned char bits) {
    for (int v = from; v <= to; ++v) t[v] |= bits;
  };
  mark('0', '9', CategoryDigit | CategoryWord);
  mark('A', 'Z', CategoryUpper | CategoryWord);
  mark('a', 'z', CategoryLower | CategoryWord);
  mark('_', '_', CategoryWord);
  mark(0x80, 0x9F, CategoryUpper | CategoryWord);
  mark(0xA0, 0xAF, CategoryLower | CategoryWord);
  mark(0xE0, 0xEF, CategoryLower | CategoryWord);
  mark(0xF0, 0xF0, CategoryUpper | CategoryWord);
  mark(0xF1, 0xF1, CategoryLower | CategoryWord);
  return t;
}

constexpr std::array<unsigned char, 256> makeFolding() {
  std::array<unsigned char, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<unsigned char>(v);
  for (int v = 'A'; v <= 'Z'; ++v) t[v] = static_cast<unsigned char>(v + 0x20);
  for (int v = 0x80; v <= 0x8F; ++v) t[v] = static_cast<unsigned char>(v + 0x20);
  for (int v = 0x90; v <= 0x9F; ++v) t[v] = static_cast<unsigned char>(v + 0x50);
  t[0xF0] = 0xF1;
  return t;
}

constexpr std::array<unsigned char, 256> makeUnfolding() {
  std::array<unsigned char, 256> t{};
  for (int v = 0; v < 256; ++v) t[v] = static_cast<unsigned char>(v);
  const std::array<unsigned char, 256> folded = makeFolding();
  for (int v = 255; v >= 0; --v) t[folded[v]] = static_cast<unsigned char>(v);
  return t;
}

}  // namespace detail

inline constexpr std::array<unsigned char, 256> charCategories = detail::makeCategories();
// Upper-case letters to their lower-case partners; every other byte to itself.
inline constexpr std::array<unsigned char, 256> foldedChars = detail::makeFolding();
// The upper-case partner of each lower-case letter, the inverse of case folding (a byte without
// a partner maps to itself).
inline constexpr std::array<unsigned char, 256> unfoldedChars = detail::makeUnfolding();

constexpr bool hasCategory(unsigned char c, CharCategory category) {
  return (charCategories[c] & category) != 0;
}
constexpr bool isWordChar(unsigned char c) { return hasCategory(c, CategoryWord); }
constexpr bool isDigitChar(unsigned char c) { return hasCategory(c, CategoryDigit); }
// "\s": the blanks of a line (line ends never stand inside a line).
constexpr bool isSpaceChar(unsigned char c) { return c == ' ' || c == '\t'; }

// Class bitmaps: value v is bit (v mod 8) of byte (v div 8).
inline bool bitmapHas(const unsigned char* bitmap, unsigned char v) {
  return (bitmap[v >> 3] >> (v & 7)) & 1;
}
inline void bitmapSet(unsigned char* bitmap, unsigned char v) {
  bitmap[v >> 3] = static_cast<unsigned char>(bitmap[v >> 3] | (1 << (v & 7)));
}

}  // namespace prismel
