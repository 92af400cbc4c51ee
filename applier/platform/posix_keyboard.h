// Keyboard line input for the POSIX layer: the controlling terminal without echo, else stdin.
#pragma once

#include <cstdint>

namespace applier {

int PosixReadKeyboardLine(char *buffer, uint32_t capacity, uint32_t *length);

}  // namespace applier
