// How far two byte ranges agree, compared eight bytes at a time: forward from their starts, or
// backward from their ends. The match finder measures its matches with it, and mkupdate the
// runs its patches copy.
#pragma once

#include <cstdint>
#include <cstring>

namespace lh5 {

// The common length of the ranges starting at a and b, at most limit.
inline uint64_t CommonForward(const uint8_t *a, const uint8_t *b, uint64_t limit) {
    uint64_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            // Little-endian loads: the first differing byte is the lowest set byte.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                return n + static_cast<uint64_t>(__builtin_ctzll(x ^ y) / 8);
            break;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// The common length of the ranges ending just before aEnd and bEnd, at most limit.
inline uint64_t CommonBackward(const uint8_t *aEnd, const uint8_t *bEnd, uint64_t limit) {
    uint64_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, aEnd - n - 8, 8);
        std::memcpy(&y, bEnd - n - 8, 8);
        if (x != y) {
            // Little-endian loads: the last differing byte is the highest set byte.
            if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                return n + static_cast<uint64_t>(__builtin_clzll(x ^ y) / 8);
            break;
        }
        n += 8;
    }
    while (n < limit && aEnd[-1 - int64_t(n)] == bEnd[-1 - int64_t(n)]) ++n;
    return n;
}

}  // namespace lh5
