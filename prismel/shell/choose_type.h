// The choice of a file's type: by a search of the types' file-name patterns, then refined by the
// "switch" children of the candidate, whose patterns look at the file's first line.
#pragma once

namespace prismel {

class ColorSet;
class FileType;

// The first type (load order) whose file-name pattern is found in `fileName`, unless one of its
// "switch" children matches the first line and names another type. `firstLine` is `length` bytes
// that need not end in NUL, or null when the file has no first line. A null `fileName` counts as
// an empty name. Result null when no type fits.
FileType* chooseType(ColorSet* colorSet, const char* fileName, const char* firstLine, int length);

}  // namespace prismel
