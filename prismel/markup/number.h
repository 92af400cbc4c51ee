// Readers of the number literals found in attribute values of the colour set. parseNumber knows
// the assembler-listing notations used for colour values; parseShortNumber the plain forms used
// for numeric type settings.
#pragma once

namespace prismel {

// Reads a NUL-terminated text: hexadecimal ("0x1F", "1Fh", "$1F", "#1F"), octal ("17o", "017"),
// binary ("101b"), decimal ("12", "12d", "0.5", "1e3", "15e-1"). Radix numbers keep 32 bits read
// as a signed number. Returns 1 and writes *out when the text is a number, else 0 and leaves
// *out alone.
int parseNumber(const char* text, double* out);

// The same for the short syntax: "0x"/"0X", "$" or "#" prefixed hexadecimal, else decimal.
int parseShortNumber(const char* text, double* out);

}  // namespace prismel
