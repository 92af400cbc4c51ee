// The per-type tuning of parsing and painting: how far back the parser may restart, how long a
// line may be, the type's own colours and bracket highlighting. Read from the attributes of a type
// element and its "params" and "colors" children; the type named "default" gives every other type
// its starting values.
#pragma once

#include <cstdint>

#include "prismel/regexp/regexp.h"

namespace prismel {

class ColorSet;
class FileType;

class TypeSettings {
 public:
  int32_t color;       // the type's default colour value
  int32_t row;         // colour value; nonzero keeps regions off the cursor line (unless useht)
  int32_t col;         // stored, not used
  int32_t backparse;   // how many lines above the window the parser may restart
  int32_t brcolor;     // colour of highlighted brackets; 0 = no bracket highlighting
  int32_t brtype;      // bracket kinds: 1 ( ), 2 [ ], 4 { }, 8 < >
  int32_t maxlinelen;  // longest line handed to the parser (see lineLengthCap)
  int32_t useht;       // 1: colour the cursor line even when row is set
  int32_t fullback;    // 1: a region running on into the next line is painted to the right edge
  int32_t separator;   // stored, not used
};

// The starting values of the defaults before the "default" type is read.
constexpr TypeSettings StartingSettings = {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0};

// The cap a parser gets from a maxlinelen value: 0 (or anything below 1) means 8000, and a value
// above LongestLine is held there.
int lineLengthCap(int32_t maxlinelen);

// Builds the record of one type from its element, starting from a copy of `defaults`, and hangs
// it on the type (freeing any older record).
void readTypeSettings(ColorSet* colorSet, FileType* type, const TypeSettings& defaults);

// Resets `defaults`, reads the "default" type first into them, then every type. 0 without a set.
int readAllTypeSettings(ColorSet* colorSet, TypeSettings* defaults);

// Frees the record of every type of the set.
void freeAllTypeSettings(ColorSet* colorSet);

// The record of a type, or null.
TypeSettings* settingsOf(FileType* type);

}  // namespace prismel
