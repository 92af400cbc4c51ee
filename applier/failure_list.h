// The list of files an update could not handle, printed at the end of the run. It lives in one
// 8192-byte area; when an entry no longer fits, the entries already there are kept and the list
// notes that more failed.
#pragma once

#include <cstdint>

namespace applier {

struct FailureList {
    static constexpr uint32_t kAreaSize = 8192;
    // Entries one after another: length byte, opType byte, path bytes without terminator.
    uint8_t area[kAreaSize];
    int16_t fill;
    uint16_t entries;
    // Failures that found the area full and were left out.
    uint16_t overflowed;
};

extern FailureList failureList;

void ResetFailureList();
// Appends path with the opType of the record being processed.
void RecordFailure(const char *path, uint8_t opType);
// Nothing when empty; else the head, each path followed by a new line, and a note when entries
// were left out.
void PrintFailureList();

}  // namespace applier
