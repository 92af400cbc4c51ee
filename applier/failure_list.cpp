// Appending to and printing the failure list.
#include "applier/failure_list.h"

#include <cstring>

#include "applier/console.h"

namespace applier {

// Entries are packed back to back from the start of one shared area: recording appends at fill,
// and printing walks the same layout by each entry's length byte until it reaches fill.
FailureList failureList;

void ResetFailureList() {
    failureList.fill = 0;
    failureList.entries = 0;
    failureList.overflowed = 0;
}

void RecordFailure(const char *path, uint8_t opType) {
    size_t length = std::strlen(path);
    // The length has to fit its one byte and, with the NUL, the 256-byte buffer used for printing;
    // a longer path loses its tail.
    if (length > 255) length = 255;
    uint32_t needed = 2 + static_cast<uint32_t>(length);
    // A 10-byte path needs 12 bytes: at fill 8180 it just fits, at 8181 it is only counted.
    if (static_cast<uint32_t>(failureList.fill) + needed > FailureList::kAreaSize) {
        // Stops at 65535, since wrapping to 0 would suppress the closing note.
        if (failureList.overflowed < 0xFFFF) ++failureList.overflowed;
        return;
    }
    uint8_t *at = failureList.area + failureList.fill;
    at[0] = static_cast<uint8_t>(length);
    at[1] = opType;
    std::memcpy(at + 2, path, length);
    failureList.fill = static_cast<int16_t>(failureList.fill + needed);
    ++failureList.entries;
}

void PrintFailureList() {
    if (failureList.entries == 0 && failureList.overflowed == 0) return;
    PrintMessage(MsgFailureListHead);
    char path[256];
    int32_t at = 0;
    while (at < failureList.fill) {
        uint8_t length = failureList.area[at];
        std::memcpy(path, failureList.area + at + 2, length);
        path[length] = '\0';
        PrintName(path);
        PrintNewLine();
        at += 2 + length;
    }
    if (failureList.overflowed) {
        PrintMessage(MsgMoreFailures);
        PrintNewLine();
    }
}

}  // namespace applier
