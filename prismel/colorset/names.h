// Name handling of the colour set: every name (elements, attributes, schemes, types, defines) is
// compared after mapping only A-Z to lower case, whatever the locale says.
#pragma once

#include "prismel/markup/ascii.h"

namespace prismel {

// The mapping names are compared under: lowerAscii, by the name the colour set's code uses.
constexpr unsigned char lowerByte(unsigned char c) { return lowerAscii(c); }

// 1 when both texts are present and equal without regard to case, else 0.
int nameEquals(const char* a, const char* b);

// A heap copy of text (owned by the caller, freed with delete[]); null for null.
char* copyText(const char* text);
// Heap bytes copyText takes for text: 0 for null.
long copiedTextBytes(const char* text);

}  // namespace prismel
