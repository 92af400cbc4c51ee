// DOS stamps from and to local time.
#include "mkupdate/dos_time.h"

#include <ctime>

namespace mkupdate {

DosStamp toDosStamp(int64_t secondsSinceEpoch) {
    time_t t = static_cast<time_t>(secondsSinceEpoch);
    struct tm local {};
    localtime_r(&t, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) return {static_cast<uint16_t>(1 | 1 << 5), 0};
    // The year field has seven bits, so 1980 + 127 is the last year that fits; a later one would
    // lose its top bit.
    if (year > 2107)
        return {static_cast<uint16_t>(31 | 12 << 5 | 127 << 9),
                static_cast<uint16_t>(29 | 59 << 5 | 23 << 11)};
    // tm_mon counts from 0, hence the + 1; odd seconds round down, 59 to 29.
    return {static_cast<uint16_t>(local.tm_mday | (local.tm_mon + 1) << 5 | (year - 1980) << 9),
            static_cast<uint16_t>(local.tm_sec / 2 | local.tm_min << 5 | local.tm_hour << 11)};
}

}  // namespace mkupdate
