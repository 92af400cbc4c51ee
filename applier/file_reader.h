// The buffered reader of existing files: the search checksums candidates through it, and an
// update reads its old file through it. Reads never go past the size measured at the open.
#pragma once

#include <cstdint>

#include "applier/platform/os_layer.h"

namespace applier {

struct FileReader {
    static constexpr uint32_t kBufferSize = 4096;
    FileHandle handle;
    uint8_t buffer[kBufferSize];
    uint16_t position;  // kBufferSize: empty
    uint16_t end;       // bytes in the buffer
    uint32_t size;      // measured when the file was opened
    uint32_t handedOut;
    int failed;  // a read failed or the file ended before its measured size
};

extern FileReader fileReader;

// Opens the file at hostPath for reading and measures its size. Returns 0 when it cannot be opened
// (the size then counts as 0) or is too large to be measured in 32 bits (failed is set).
int FileReaderOpen(const char *hostPath);
void FileReaderClose();

// Makes at least one byte available in the buffer; 0 at the measured end or on a read failure.
int FileReaderFill();

// Bytes of the measured size not yet handed out.
inline uint32_t FileReaderLeft() { return fileReader.size - fileReader.handedOut; }

// Takes up to max bytes straight from the buffer: *bytes points at them. Returns their number,
// 0 at the end or on a failure.
inline uint32_t FileReaderTake(const uint8_t **bytes, uint32_t max) {
    if (fileReader.position >= fileReader.end && !FileReaderFill()) return 0;
    uint32_t n = static_cast<uint32_t>(fileReader.end - fileReader.position);
    if (n > max) n = max;
    *bytes = fileReader.buffer + fileReader.position;
    fileReader.position = static_cast<uint16_t>(fileReader.position + n);
    fileReader.handedOut += n;
    return n;
}

}  // namespace applier
