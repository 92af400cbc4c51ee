// The buffered writer of output files (an update's temporary file, an added file). A failed write
// is remembered, so that the operation can tell at the end that its output is not whole.
#pragma once

#include <cstdint>

#include "applier/platform/os_layer.h"

namespace applier {

struct FileWriter {
    static constexpr uint32_t kBufferSize = 32768;
    FileHandle handle;
    uint8_t buffer[kBufferSize];
    uint16_t fill;   // 0 to kBufferSize
    uint32_t count;  // bytes taken since the start
    int failed;
};

extern FileWriter fileWriter;

void FileWriterStart(FileHandle file);
// Writes the buffer out; returns 0 when this or any earlier write failed.
int FileWriterFlush();

// Room in the buffer, written out first when full: *space points at it. Returns its size.
inline uint32_t FileWriterSpace(uint8_t **space) {
    if (fileWriter.fill == FileWriter::kBufferSize) FileWriterFlush();
    *space = fileWriter.buffer + fileWriter.fill;
    return FileWriter::kBufferSize - fileWriter.fill;
}
// Takes n bytes put into the space last handed out.
inline void FileWriterCommit(uint32_t n) {
    fileWriter.fill = static_cast<uint16_t>(fileWriter.fill + n);
    fileWriter.count += n;
}

}  // namespace applier
