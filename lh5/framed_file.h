// A framed stream written to a file as its compressed data comes: room for the 8-byte header
// first, the data, then the sizes into the header. The file goes away unless it was closed
// whole, so that a failed pack leaves nothing half-written. Shared by PackFile and lh5pack's
// packing in pieces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace lh5 {

// "WHAT is larger than the 4 GiB - 1 bytes the stream header can hold".
std::string TooLargeToFrame(const char *what);
// The header's two sizes, u32 little-endian (each at most kMaxFramedSize).
void PutFrameSizes(uint8_t *header, uint64_t compressed, uint64_t uncompressed);

class FramedFile {
public:
    FramedFile() = default;
    FramedFile(const FramedFile &) = delete;
    FramedFile &operator=(const FramedFile &) = delete;
    // Removes the file unless Close succeeded.
    ~FramedFile();

    // Creates (or empties) path and writes the header's place. False with *error "PATH: reason".
    bool Open(const std::string &path, std::string *error);
    // Appends compressed data; after a failed write, nothing more is written.
    void Write(const uint8_t *data, size_t size);
    // A write failed: *error gets "PATH: reason".
    bool Failed(std::string *error) const;
    // Writes the sizes (each at most kMaxFramedSize) into the header and closes the file. False
    // with *error "PATH: reason" when a write failed; the file is then removed.
    bool Close(uint64_t compressed, uint64_t uncompressed, std::string *error);
    // Closes and removes the file (the pack failed elsewhere).
    void Discard();

private:
    struct Closer {
        void operator()(std::FILE *f) const {
            if (f) std::fclose(f);
        }
    };

    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    int errno_ = 0;  // of the first failed write, 0 while none failed
};

}  // namespace lh5
