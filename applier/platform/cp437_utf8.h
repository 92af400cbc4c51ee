// Code page 437 and UTF-8: the console shows texts in UTF-8 on a UTF-8 terminal, and the file
// system layer maps the names of update files (code page 437) to the names on disk (UTF-8) and
// back. mkupdate converts with the same table, so both sides agree on every name.
#pragma once

#include <cstdint>

namespace applier {

// The UTF-8 form of a code-page-437 byte of the upper half (0x80 to 0xFF), or nullptr for an
// ASCII byte, which stands for itself.
const char *Cp437ToUtf8(uint8_t byte);

// Reads one UTF-8 character of text (length bytes left) and gives its code-page-437 byte; *used
// is the number of bytes it took. Returns 0 for malformed UTF-8 and for a character that code
// page 437 does not hold. ASCII stands for itself, control characters included.
int Utf8CharToCp437(const char *text, uint32_t length, uint8_t *byte, uint32_t *used);

// A NUL-terminated code-page-437 name in UTF-8, into out (capacity bytes). Returns 0 when it
// does not fit.
int NameToUtf8(const char *cp437, char *out, uint32_t capacity);

// A NUL-terminated UTF-8 name in code page 437, into out (capacity bytes). Returns 0 when it does
// not fit or holds a character that has no code-page-437 form.
int NameFromUtf8(const char *utf8, char *out, uint32_t capacity);

}  // namespace applier
