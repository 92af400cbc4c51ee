// Case-free name comparison and text copies used throughout the loader.
#include "prismel/colorset/names.h"

#include <cstring>

#include "prismel/regexp/heap_block.h"

namespace prismel {

int nameEquals(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  for (;; ++a, ++b) {
    unsigned char x = lowerByte(static_cast<unsigned char>(*a));
    unsigned char y = lowerByte(static_cast<unsigned char>(*b));
    if (x != y) return 0;
    if (x == 0) return 1;
  }
}

char* copyText(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

long copiedTextBytes(const char* text) {
  return text != nullptr ? heapBlockBytes(static_cast<long>(std::strlen(text)) + 1) : 0;
}

}  // namespace prismel
