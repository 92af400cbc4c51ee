// Names compared without regard to ASCII case: update files are made for file systems that
// ignore case, so a record's name finds a file however its letters are cased.
#pragma once

namespace applier {

inline int AsciiEqualNoCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return 0;
        if (x == 0) return 1;
    }
}

}  // namespace applier
