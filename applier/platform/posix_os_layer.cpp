// The OS layer on POSIX: plain system calls, every result examined.
#include "applier/platform/os_layer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace applier {
namespace {

class PosixOsLayer final : public OsLayer {
public:
    int Open(const char *path, OpenMode mode, FileHandle *out) override {
        int flags = O_RDONLY;
        if (mode == OpenReadWrite) flags = O_RDWR;
        if (mode == OpenCreate) flags = O_WRONLY | O_CREAT | O_TRUNC;
        int fd;
        do fd = ::open(path, flags | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return 0;
        *out = fd;
        return 1;
    }

    int Read(FileHandle file, void *buffer, uint32_t count, uint32_t *got) override {
        char *p = static_cast<char *>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::read(file, p + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return 0;
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        *got = done;
        return 1;
    }

    int Write(FileHandle file, const void *buffer, uint32_t count) override {
        const char *p = static_cast<const char *>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::write(file, p + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 0;
            done += static_cast<uint32_t>(n);
        }
        return 1;
    }

    int Seek(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t *position) override {
        int whence = origin == SeekCur ? SEEK_CUR : origin == SeekEnd ? SEEK_END : SEEK_SET;
        off_t at = ::lseek(file, static_cast<off_t>(offset), whence);
        if (at < 0) return 0;
        if (position) *position = static_cast<uint64_t>(at);
        return 1;
    }

    int Flush(FileHandle file) override { return ::fsync(file) == 0 ? 1 : 0; }

    int Close(FileHandle file) override { return ::close(file) == 0 ? 1 : 0; }
};

PosixOsLayer posixLayer;
OsLayer *activeLayer = &posixLayer;

}  // namespace

OsLayer &Os() { return *activeLayer; }
void SetOs(OsLayer *layer) { activeLayer = layer ? layer : &posixLayer; }

}  // namespace applier
