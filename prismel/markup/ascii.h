// The ASCII-only byte tests that every part of the plug-in shares: names, keyword tables and the
// signature are compared in the POSIX locale, whatever the host's locale says.
#pragma once

namespace prismel {

// The lower-case mapping of the POSIX locale: only 'A'..'Z' change.
constexpr unsigned char lowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The characters that bound a keyword word: letters and digits of the POSIX locale, and '_'.
// (Patterns have a wider word class, isWordChar in prismel/regexp/char_class.h.)
constexpr bool isWordish(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace prismel
