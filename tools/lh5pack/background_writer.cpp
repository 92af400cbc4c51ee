#include "tools/lh5pack/background_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lh5pack {
namespace {

// All n bytes, or the errno of the failure.
int WriteAll(int fd, const uint8_t *bytes, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return errno;
        bytes += done;
        n -= size_t(done);
    }
    return 0;
}

}  // namespace

void BackgroundWriter::FreeBlock::operator()(uint8_t *block) const { std::free(block); }

BackgroundWriter::~BackgroundWriter() {
    Stop();
    if (fd_ >= 0) ::close(fd_);
}

bool BackgroundWriter::Open(const std::string &path, std::string *error) {
    do fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // One 2 MiB block on a 2 MiB boundary, offered to the kernel as a huge page: its first touch
    // is then one page fault instead of 512 (0.3 ms of the decoder's time on this machine).
    // Not cleared: every byte written is filled first.
    constexpr size_t kBlockSize = kChunks * kChunkSize;
    block_.reset(static_cast<uint8_t *>(std::aligned_alloc(kBlockSize, kBlockSize)));
    if (!block_) {
        *error = std::strerror(ENOMEM);
        return false;
    }
    ::madvise(block_.get(), kBlockSize, MADV_HUGEPAGE);
    thread_ = std::thread([this] { WriteChunks(); });
    return true;
}

bool BackgroundWriter::Append(const uint8_t *bytes, size_t n) {
    while (n > 0) {
        const size_t take = n < kChunkSize - filled_ ? n : kChunkSize - filled_;
        std::memcpy(Chunk(handed_) + filled_, bytes, take);
        filled_ += take;
        bytes += take;
        n -= take;
        if (filled_ == kChunkSize) HandOver();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return !failed_;
}

void BackgroundWriter::HandOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    sizes_[handed_ % kChunks] = filled_;
    ++handed_;
    filled_ = 0;
    changed_.notify_all();
    // The next chunk to fill is free once the thread has written it (or given up).
    changed_.wait(lock, [this] { return handed_ - written_ < kChunks || failed_; });
}

void BackgroundWriter::WriteChunks() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return written_ < handed_ || stopping_; });
        if (written_ == handed_) return;  // stopping, and everything handed over is written
        const unsigned chunk = unsigned(written_ % kChunks);
        lock.unlock();
        const int failure = WriteAll(fd_, Chunk(chunk), sizes_[chunk]);
        lock.lock();
        if (failure != 0) {
            failure_ = failure;
            failed_ = true;
            changed_.notify_all();
            return;
        }
        ++written_;
        changed_.notify_all();
    }
}

void BackgroundWriter::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool BackgroundWriter::Finish(std::string *error) {
    if (fd_ < 0) {
        *error = std::strerror(EBADF);
        return false;
    }
    if (filled_ > 0 && thread_.joinable()) HandOver();
    Stop();
    const int fd = fd_;
    fd_ = -1;
    if (failed_) {
        ::close(fd);
        *error = std::strerror(failure_);
        return false;
    }
    if (::close(fd) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace lh5pack
