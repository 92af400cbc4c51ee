// Framed streams written to files (see framed_file.h).
#include "lh5/framed_file.h"

#include <cerrno>
#include <cstring>

#include "lh5/encoder.h"

namespace lh5 {
// Shifting makes the byte order independent of the host: 0x12345 is stored as 45 23 01 00. Bits
// above the 32nd are dropped, so callers check the sizes first.
void PutFrameSizes(uint8_t *header, uint64_t compressed, uint64_t uncompressed) {
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(compressed >> (8 * i));
        header[4 + i] = uint8_t(uncompressed >> (8 * i));
    }
}
std::string TooLargeToFrame(const char *what) {
    return std::string(what) + " is larger than the 4 GiB - 1 bytes the stream header can hold";
}

// A successful Close has emptied file_, so only an unfinished file is removed here.
FramedFile::~FramedFile() {
    if (file_) Discard();
}

bool FramedFile::Open(const std::string &path, std::string *error) {
    path_ = path;
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    const uint8_t header[kFrameSize] = {};
    // Zeros hold the place until Close knows the sizes. A failure here is kept in errno_ and
    // reported by Failed or Close, not by Open.
    Write(header, sizeof header);
    return true;
}

void FramedFile::Write(const uint8_t *data, size_t size) {
    if (errno_ != 0 || std::fwrite(data, 1, size, file_.get()) == size) return;
    // EIO stands in for a zero errno, since zero in errno_ means that no write failed.
    errno_ = errno ? errno : EIO;
}

bool FramedFile::Failed(std::string *error) const {
    if (errno_ == 0) return false;
    if (error) *error = path_ + ": " + std::strerror(errno_);
    return true;
}

void FramedFile::Discard() {
    file_.reset();
    std::remove(path_.c_str());
}

bool FramedFile::Close(uint64_t compressed, uint64_t uncompressed, std::string *error) {
    if (!file_) return false;
    bool ok = !Failed(error);
    if (ok) {
        uint8_t sizes[kFrameSize];
        PutFrameSizes(sizes, compressed, uncompressed);
        // fseek first flushes buffered data, so an earlier Write's error may surface only here.
        ok = std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
             std::fwrite(sizes, 1, sizeof sizes, file_.get()) == sizeof sizes;
        if (!ok && error) *error = path_ + ": " + std::strerror(errno);
    }
    // fclose flushes the header and can still fail. release() comes first because the stream is
    // gone either way and Closer must not close it again.
    if (ok && std::fclose(file_.release()) != 0) {
        if (error) *error = path_ + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) Discard();
    return ok;
}

}  // namespace lh5
