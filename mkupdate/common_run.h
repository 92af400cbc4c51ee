// How far two byte ranges agree, compared eight bytes at a time: forward from their starts, or
// backward from their ends.
#pragma once

#include <cstdint>
#include <cstring>

namespace mkupdate {

inline uint64_t commonForward(const uint8_t *a, const uint8_t *b, uint64_t limit) {
    uint64_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<uint64_t>(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// The common length of the ranges ending just before aEnd and bEnd, at most limit.
inline uint64_t commonBackward(const uint8_t *aEnd, const uint8_t *bEnd, uint64_t limit) {
    uint64_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, aEnd - n - 8, 8);
        std::memcpy(&y, bEnd - n - 8, 8);
        if (x != y) return n + static_cast<uint64_t>(__builtin_clzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && aEnd[-1 - int64_t(n)] == bEnd[-1 - int64_t(n)]) ++n;
    return n;
}

}  // namespace mkupdate
