// Keyboard line input for the POSIX layer: the controlling terminal without echo, else stdin.
#pragma once

#include <cstdint>

namespace applier {

// Shows the prompt on the terminal (never on a pipe), then reads at most capacity bytes of a line.
int PosixReadKeyboardLine(const char *prompt, char *buffer, uint32_t capacity, uint32_t *length);

}  // namespace applier
