/*
 * Reads a regular file through a POSIX descriptor, delivering all the bytes asked for or failing.
 * Until Open succeeds, Seek and Read fail; afterwards both work on the descriptor's own offset, so
 * reads follow on from each other.
 */
#include "lh5/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lh5 {
namespace {

bool NotRegular(const struct stat &info, std::string *error) {
    if (S_ISREG(info.st_mode)) return false;
    *error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return true;
}

}  // namespace

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileSource::Open(const std::string &path, std::string *error) {
    // Checked before opening too: opening a pipe or a terminal could block or change it.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && NotRegular(info, error)) return false;
    int fd;
    // O_NONBLOCK keeps a pipe swapped in since the check from hanging the open; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // The name may have been replaced between the two looks.
    if (::fstat(fd, &info) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (NotRegular(info, error)) {
        ::close(fd);
        return false;
    }
    // Replaced only now, so a failed Open leaves an earlier file usable.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}

bool FileSource::Seek(uint64_t offset) {
    return fd_ >= 0 && ::lseek(fd_, off_t(offset), SEEK_SET) == off_t(offset);
}

int64_t FileSource::Position() const { return fd_ >= 0 ? int64_t(::lseek(fd_, 0, SEEK_CUR)) : -1; }

int FileSource::Read(uint8_t *bytes, uint32_t size) {
    if (fd_ < 0) return 0;
    uint32_t done = 0;
    // read may return less than asked. With 60 bytes left and size 100, the second call returns 0
    // and the whole Read fails, though 60 bytes were stored.
    while (done < size) {
        const ssize_t n = ::read(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += uint32_t(n);
    }
    return 1;
}

}  // namespace lh5
