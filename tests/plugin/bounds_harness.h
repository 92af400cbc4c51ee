// The engine-level tests of the work and memory bounds drive a LineParser directly, as the engine
// tests do, with colour sets from fixtures/bounds/.
#pragma once

#include <string>

#include "engine_harness.h"

namespace enginetest {

inline std::string boundsFixture(const char* name) {
  return std::string(TEST_SOURCE_DIR) + "/fixtures/bounds/" + name;
}

}  // namespace enginetest
