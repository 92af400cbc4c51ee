// Code page 437 to UTF-8 for the console layer.
#pragma once

#include <cstdint>

namespace applier {

// The UTF-8 form of a code-page-437 byte of the upper half (0x80 to 0xFF), or nullptr for an
// ASCII byte, which stands for itself.
const char *Cp437ToUtf8(uint8_t byte);

}  // namespace applier
