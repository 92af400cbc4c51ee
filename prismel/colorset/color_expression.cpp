// Colour expressions: a define name or number, optionally joined to a second one by "+" (sum)
// or "/" (foreground from the left, background from the right).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/names.h"
#include "prismel/markup/markup_element.h"
#include "prismel/markup/number.h"

namespace prismel {

namespace {

// A number literal's value truncated toward zero, kept modulo 2 to the 32nd. Values that have
// no such residue (infinite, not a number) read as 0 rather than feed an undefined conversion.
ColorValue wrapNumber(double value) {
  if (!std::isfinite(value)) return 0;
  double residue = std::fmod(std::trunc(value), 4294967296.0);
  if (residue < 0) residue += 4294967296.0;
  return static_cast<ColorValue>(static_cast<uint32_t>(residue));
}

}  // namespace

ColorValue ColorSet::lookupColor(const char* text) {
  if (text == nullptr) return 0;
  if (text[0] != 0) {
    if (const ColorDefine* d = defineIndex.find(text)) return d->value;
  }
  double number = 0;
  if (parseNumber(text, &number)) return wrapNumber(number);
  logMessage("cannot find color define '%s' in %s\n", text,
             currentFile != nullptr ? currentFile : "");
  return 0;
}

ColorValue ColorSet::parseColor(const char* text) {
  if (text == nullptr) return 0;
  size_t split = std::strcspn(text, "+/");
  int hasOperator = text[split] != 0;
  int plus = text[split] == '+';
  uint32_t low = 0, high = 0;
  if (split > 0) {
    char* left = new char[split + 1];
    std::memcpy(left, text, split);
    left[split] = 0;
    low = static_cast<uint32_t>(lookupColor(left));
    delete[] left;
    high = plus ? 0 : low;
  }
  if (hasOperator) {
    // Everything after the first operator is one operand, further operators included.
    high = static_cast<uint32_t>(lookupColor(text + split + 1));
    if (split == 0) low = plus ? 0 : high;
  }
  uint32_t value = plus ? low + high : (high & 0xFFFF0000u) | (low & 0xFFFFu);
  return static_cast<ColorValue>(value);
}

ColorValue ColorSet::colorAttribute(MarkupElement* element, const char* attribute) {
  if (element == nullptr) return 0;
  return parseColor(element->getAttribute(attribute));
}

}  // namespace prismel
