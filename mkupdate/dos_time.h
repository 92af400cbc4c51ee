// Last-write stamps in the DOS form that update records carry (two seconds resolution, local
// time, years 1980 to 2107).
#pragma once

#include <cstdint>

namespace mkupdate {

struct DosStamp {
    uint16_t date;  // day | month << 5 | (year - 1980) << 9
    uint16_t time;  // seconds / 2 | minute << 5 | hour << 11
};

// A time outside the years the form can hold is clamped to the nearest end.
DosStamp toDosStamp(int64_t secondsSinceEpoch);

}  // namespace mkupdate
