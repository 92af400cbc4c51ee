// What each consuming element of the pattern dialect matches, as byte sets: one table, built at
// compile time from char_class.h, for every analysis of compiled patterns.
#pragma once

#include <array>
#include <cstdint>

#include "prismel/regexp/byte_set.h"
#include "prismel/regexp/char_class.h"
#include "prismel/regexp/regexp.h"

namespace prismel {

namespace detail {

constexpr bool elementAccepts(unsigned char c, int32_t code) {
  switch (code) {
    case ElementAny: return true;
    case ElementDigit: return isDigitChar(c);
    case ElementNotDigit: return !isDigitChar(c);
    case ElementWord: return isWordChar(c);
    case ElementNotWord: return !isWordChar(c);
    case ElementSpace: return isSpaceChar(c);
    case ElementNotSpace: return !isSpaceChar(c);
    case ElementUpper: return hasCategory(c, CategoryUpper);
    case ElementLower: return hasCategory(c, CategoryLower);
    default: return false;
  }
}

// The byte sets of the consuming elements "." to "\l", built once.
constexpr int ConsumingElements = ElementLower - ElementAny + 1;
constexpr std::array<ByteSet, ConsumingElements> makeElementSets() {
  std::array<ByteSet, ConsumingElements> sets{};
  for (int e = 0; e < ConsumingElements; ++e) {
    sets[e].clear();
    for (unsigned v = 0; v < 256; ++v)
      if (elementAccepts(static_cast<unsigned char>(v), ElementAny + e)) sets[e].add(v);
  }
  return sets;
}
inline constexpr std::array<ByteSet, ConsumingElements> ElementSets = makeElementSets();

}  // namespace detail

// The bytes one consuming element of a node can match: a character (with both cases when
// ignoreCase), ".", "\d" .. "\l". 0 (out untouched) for zero-width elements and other codes.
inline int elementBytes(int32_t code, bool ignoreCase, ByteSet* out) {
  if (code >= 0 && code <= 255) {
    const unsigned char c = static_cast<unsigned char>(code);
    out->clear();
    out->add(c);
    if (ignoreCase) {  // the bytes that fold alike: a letter and its partner
      out->add(foldedChars[c]);
      out->add(unfoldedChars[foldedChars[c]]);
    }
    return 1;
  }
  if (code < ElementAny || code > ElementLower || code == ElementTextStart ||
      code == ElementTextEnd)
    return 0;
  *out = detail::ElementSets[code - ElementAny];
  return 1;
}

}  // namespace prismel
