// Mapping files keeps memory flat for large trees: the kernel pages the bytes in and out.
#include "mkupdate/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mkupdate {

FileBytes::~FileBytes() {
    // Spans handed out by bytes() point into this mapping and must not outlive the object.
    if (data_ && size_) ::munmap(const_cast<uint8_t *>(data_), size_);
}

bool FileBytes::open(const std::filesystem::path &path, std::string &error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // The message is built before the close, which may overwrite errno.
        error = path.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    size_ = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file skips it and still succeeds, with an empty
    // span.
    if (size_ > 0) {
        void *p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            error = path.string() + ": " + std::strerror(errno);
            size_ = 0;
            ::close(fd);
            return false;
        }
        // The mapping outlives the descriptor, so fd can be closed right away and needs no member.
        data_ = static_cast<const uint8_t *>(p);
    }
    ::close(fd);
    return true;
}

}  // namespace mkupdate
