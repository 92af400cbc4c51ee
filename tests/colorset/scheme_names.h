// Test support: the names of a colour set's schemes, in list order.
#pragma once

#include <string>
#include <vector>

#include "prismel/colorset/color_set.h"
#include "prismel/colorset/scheme.h"

namespace colorset_test {

inline std::vector<std::string> schemeNames(const prismel::ColorSet& set) {
  std::vector<std::string> names;
  for (prismel::Scheme* s = set.schemes; s != nullptr && s->name != nullptr; s = s->next)
    names.push_back(s->name);
  return names;
}

}  // namespace colorset_test
