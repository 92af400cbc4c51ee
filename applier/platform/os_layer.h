// The operating-system layer of APPLIER. Everything above it is free of OS calls, so that the
// engine can run on the real file system (posix_os_layer) or on a test layer that fails on demand.
// Every operation returns 1 on success and 0 on failure; nothing throws.
#pragma once

#include <cstdint>

namespace applier {

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

enum OpenMode : int {
    OpenRead = 0,       // existing file, read only
    OpenReadWrite = 1,  // existing file, read and write
    OpenCreate = 2,     // create or truncate, write only
};

enum SeekOrigin : int { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

// Last-write stamp in DOS format: date = (year-1980)<<9 | month<<5 | day,
// time = hour<<11 | minute<<5 | seconds/2.
struct WriteStamp {
    uint16_t date;
    uint16_t time;
};

// One directory search in progress.
struct FindState;
using FindHandle = FindState *;

enum FindKind : int {
    FindFiles = 0,        // regular, not hidden files
    FindDirectories = 1,  // directories, in the order the system lists them
};

class OsLayer {
public:
    virtual ~OsLayer() = default;

    virtual int Open(const char *path, OpenMode mode, FileHandle *out) = 0;
    // Reads up to count bytes; *got is the number read (0 at the end of the file).
    virtual int Read(FileHandle file, void *buffer, uint32_t count, uint32_t *got) = 0;
    // Writes all count bytes or fails.
    virtual int Write(FileHandle file, const void *buffer, uint32_t count) = 0;
    virtual int Seek(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t *position) = 0;
    // Flushes the file's data to disk.
    virtual int Flush(FileHandle file) = 0;
    virtual int Close(FileHandle file) = 0;
};

// The active layer (the POSIX one unless a test installed another).
OsLayer &Os();
void SetOs(OsLayer *layer);

}  // namespace applier
