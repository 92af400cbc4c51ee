// An ordinary file as the decoding reader's byte source, for the tools: opened, read with POSIX
// calls, and closed by the destructor. Only a regular file is opened, so that a directory, a
// device or a pipe is refused at once instead of blocking or reading nonsense.
#pragma once

#include <cstdint>
#include <string>

#include "lh5/byte_source.h"

namespace lh5 {

class FileSource final : public ByteSource {
public:
    FileSource() = default;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;
    ~FileSource();

    // Opens `path` for reading at its start. False with *error set to the reason ("not a regular
    // file", or the system's text for the failure) when it cannot.
    bool Open(const std::string &path, std::string *error);
    // Moves to `offset` bytes from the file's start (a stream inside a larger file). False when
    // the file is not open or cannot seek there.
    bool Seek(uint64_t offset);
    // The offset of the next byte Read takes; -1 when the file is not open.
    int64_t Position() const;

    int Read(uint8_t *bytes, uint32_t size) override;

private:
    int fd_ = -1;
};

}  // namespace lh5
