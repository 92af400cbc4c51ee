// A named colour value from a "define" element; later colour expressions may use the name.
#pragma once

#include "prismel/colorset/color_value.h"

namespace prismel {

class ColorDefine {
 public:
  char* name = nullptr;  // owned; null in the empty trailing define
  ColorValue value = 0;
  ColorDefine* next = nullptr;
};

}  // namespace prismel
