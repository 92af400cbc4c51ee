// Names compared as APPLIER compares them: ASCII letters without regard to case, every other
// byte as it is.
#pragma once

#include <string>

namespace mkupdate {

inline std::string lowerAscii(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace mkupdate
