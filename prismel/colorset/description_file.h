// Reading description files: the whole file into memory, and the names of included and loaded
// files resolved against the main file's directory.
#pragma once

#include <climits>

namespace prismel {

// Reads the whole file in binary mode. 1 with *bytes (owned by the caller, delete[]; null for
// an empty file) and *length when it could be opened and read, else 0. A file longer than
// maxLength is not read: 0, with *length its length.
int readWholeFile(const char* path, char** bytes, long* length, long maxLength = LONG_MAX);

// Replaces everything after the last '/' or '\' of mainPath by name (the name alone when
// mainPath has no separator). 0 when the result would pass maxLength characters.
int resolveFileName(const char* mainPath, const char* name, char* out, int maxLength);

}  // namespace prismel
