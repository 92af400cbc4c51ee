// Opening, measuring and refilling the file reader.
#include "applier/file_reader.h"

namespace applier {

// One shared reader serves one open file at a time: opening marks the buffer empty, and the first
// take then triggers a fill.
FileReader fileReader = {kNoFile, {}, FileReader::kBufferSize, FileReader::kBufferSize, 0, 0, 0};

int FileReaderOpen(const char *hostPath) {
    fileReader.position = FileReader::kBufferSize;
    fileReader.end = FileReader::kBufferSize;
    fileReader.size = 0;
    fileReader.handedOut = 0;
    fileReader.failed = 0;
    fileReader.handle = kNoFile;
    FileHandle file;
    if (!Os().Open(hostPath, OpenRead, &file)) return 0;
    // Stored before measuring, so that FileReaderClose still closes the file when the measuring
    // fails.
    fileReader.handle = file;
    uint64_t size = 0;
    if (!Os().Seek(file, 0, SeekEnd, &size) || !Os().Seek(file, 0, SeekSet, nullptr) ||
        size > 0xFFFFFFFFu) {
        fileReader.failed = 1;
        return 0;
    }
    fileReader.size = static_cast<uint32_t>(size);
    return 1;
}

void FileReaderClose() {
    if (fileReader.handle != kNoFile) Os().Close(fileReader.handle);
    fileReader.handle = kNoFile;
}

int FileReaderFill() {
    if (fileReader.failed || fileReader.handle == kNoFile) return 0;
    // Counts bytes not handed out, so a fill is right only once the buffer is used up. A 5000-byte
    // file takes 4096, then 904.
    uint32_t want = FileReaderLeft();
    if (want == 0) return 0;
    if (want > FileReader::kBufferSize) want = FileReader::kBufferSize;
    uint32_t got = 0;
    // A short read is accepted and the next fill asks for the rest.
    if (!Os().Read(fileReader.handle, fileReader.buffer, want, &got) || got == 0) {
        fileReader.failed = 1;
        return 0;
    }
    fileReader.position = 0;
    fileReader.end = static_cast<uint16_t>(got);
    return 1;
}

}  // namespace applier
