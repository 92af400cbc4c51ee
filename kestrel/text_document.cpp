// Reading a file whole and indexing its lines (see text_document.h).
#include "kestrel/text_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrel {
namespace {

// Closes a descriptor on every path out of load().
class FileDescriptor {
public:
    // A class and not a bare int, because load() has several returns after the open and the
    // destructor runs on each of them.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        // Descriptor 0 is standard input and stays open, and the -1 of a failed open is skipped.
        if (fd_ > 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads until read() gives 0, so the size hint only saves reallocations: a pipe with hint 0, or a
// file that grew since fstat, still comes in whole. On false, errno is still that of the failed
// read, and load() puts it in its message.
bool readAll(int fd, std::string& out, size_t sizeHint) {
    out.reserve(sizeHint + 1);
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            // A signal that arrives before data was read is no failure; the same read is tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        out.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace

std::optional<TextDocument> TextDocument::load(const std::string& path, std::string& error) {
    const bool fromStdin = path == "-";
    const std::string shown = fromStdin ? std::string("standard input") : "'" + path + "'";
    FileDescriptor fd(fromStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // A directory opens read-only without an error, so it is turned away here with a message of
    // its own before the read would fail.
    if (S_ISDIR(info.st_mode)) {
        error = "cannot show " + shown + ": it is a directory";
        return std::nullopt;
    }
    std::string bytes;
    // Only a regular file has a size that tells how much there is to read.
    size_t hint = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    if (!readAll(fd.get(), bytes, hint)) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return TextDocument(std::move(bytes));
}

TextDocument::TextDocument(std::string bytes) : bytes_(std::move(bytes)) {
    const char* data = bytes_.data();
    const size_t size = bytes_.size();
    size_t begin = 0;
    while (begin < size) {
        const void* found = std::memchr(data + begin, '\n', size - begin);
        size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - data) : size;
        size_t length = end - begin;
        if (found && length > 0 && data[end - 1] == '\r') --length;
        lineStarts_.push_back(begin);
        lineLengths_.push_back(length);
        begin = end + 1;
    }
}

size_t TextDocument::longestLine(size_t first, size_t count) const {
    size_t longest = 0;
    // Lines past the end are left out, so a window reaching beyond the text is fine; with no line
    // in range the result is 0.
    for (size_t n = first; n < lineCount() && n < first + count; ++n) {
        longest = std::max(longest, lineLengths_[n]);
    }
    return longest;
}

}  // namespace kestrel
