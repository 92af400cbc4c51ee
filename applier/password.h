// The package password: read as one line typed without echo, and compared with the stored one.
#pragma once

#include <cstdint>

namespace applier {

// Longest line kept from the keyboard.
constexpr uint32_t kPasswordLineMax = 80;

// Reads the line into line (kPasswordLineMax + 1 bytes, NUL-terminated), reading no further than
// kPasswordLineMax characters; on a terminal the prompt is shown first. Returns 0 when no line
// could be read.
int ReadPassword(const char *prompt, char *line, uint32_t *length);

// 1 when the typed line equals the password exactly, or the password is empty. The time taken
// does not depend on where the two differ.
int PasswordMatches(const char *password, const char *line, uint32_t lineLength);

}  // namespace applier
