// The elements and attributes the colour-set loader and the plug-in read. Anything else in a
// description file is ignored by them, which is how a misspelt "strat=" goes unnoticed.
#pragma once

#include <string_view>

namespace prismel_check {

// 1 when the loader reads elements of this name (compared without regard to ASCII case).
bool isKnownElement(std::string_view element);

// 1 when an element of this name has an attribute of this name that is read.
bool isKnownAttribute(std::string_view element, std::string_view attribute);

}  // namespace prismel_check
