// The pass that reads the whole update file once before anything is changed. It checks what can
// be checked without the target files: the structure (every record, every patch command up to its
// end marker, nothing after the last record) and every added file's size and checksum. With
// VerifyFirst it is also the verification pass: every OpUpdate target is searched and classified.
// Damage found here stops the run with nothing changed.
#pragma once

#include <cstdint>

namespace applier {

// Returns the number of OpUpdate targets that failed verification (always 0 without VerifyFirst),
// or -1 when the update file is damaged.
int CheckPass(uint16_t flags, uint16_t recordCount);

}  // namespace applier
