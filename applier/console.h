// APPLIER's console output and its message table. Every text goes to the console unbuffered and is
// followed by one blank; the table is decoded from the program's own message resource.
#pragma once

#include <cstdint>

#include "applier/message_ids.h"

namespace applier {

// Decodes the message resource into the 1024-byte pool. Returns 0 when the resource is missing,
// damaged, or holds fewer than 34 texts or more than the pool takes; the table then stays empty
// (every message prints as nothing).
int LoadMessageTable();

// The text of message i, or nullptr outside 0..33 or before the table is loaded.
const char *MessageText(int16_t i);

// Writes text up to its NUL, then one blank.
void PrintText(const char *text);
// PrintText of message i for 0 <= i < 34; nothing for any other value.
void PrintMessage(int16_t i);
// CR, LF and one blank.
void PrintNewLine();
// The value as exactly eight decimal digits, no blank after.
void PrintCount(uint16_t value);
// The bytes as they are, no blank after.
void PrintBytes(const char *bytes, uint32_t count);
// A text from the update file (a title, a name): its control bytes (below 0x20, and 0x7F) are
// shown as ^ and a letter (ESC as ^[), so that an update file cannot steer the terminal. No blank
// after.
void PrintVisible(const char *text);
// PrintVisible, then one blank.
void PrintName(const char *text);

}  // namespace applier
