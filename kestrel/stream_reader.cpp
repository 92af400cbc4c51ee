// Reading a stream as it comes (see stream_reader.h).
#include "kestrel/stream_reader.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kestrel/line_stream.h"

namespace kestrel {
namespace {

// Address space only: pages are given memory as bytes land in them. 64 GiB is more than a
// viewer is ever fed; smaller sizes are tried where the system refuses that much.
constexpr size_t kReservations[] = {size_t{1} << 36, size_t{1} << 32, size_t{1} << 28};

}  // namespace

StreamReader::StreamReader(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {
    for (size_t size : kReservations) {
        void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED) continue;
        data_ = static_cast<char*>(map);
        reserved_ = size;
        break;
    }
    if (data_ == nullptr) ended_ = true;
}

StreamReader::~StreamReader() {
    if (data_ != nullptr) ::munmap(data_, reserved_);
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

bool StreamReader::isCut(size_t start) const {
    return std::binary_search(cuts_.begin(), cuts_.end(), start);
}

// Appends bytes, holding each line only up to its bound.
void StreamReader::hold(const char* bytes, size_t count) {
    while (count > 0) {
        const char* end = static_cast<const char*>(std::memchr(bytes, '\n', count));
        const size_t text = end ? static_cast<size_t>(end - bytes) : count;
        const size_t held = size_ - lineStart_;
        const size_t room = cutting_ || held >= kLineHeadBytes ? 0 : kLineHeadBytes - held;
        const size_t kept = std::min(text, room);
        if (kept < text && !cutting_) {
            cuts_.push_back(lineStart_);
            cutting_ = true;
        }
        std::memcpy(data_ + size_, bytes, kept);
        size_ += kept;
        dropped_ += text - kept;
        if (end) {
            data_[size_++] = '\n';
            lineStart_ = size_;
            cutting_ = false;
            droppedBefore_ = dropped_;
        }
        const size_t piece = text + (end ? 1 : 0);
        bytes += piece;
        count -= piece;
    }
}

bool StreamReader::pump(int timeoutMs, size_t maxBytes, std::string& error) {
    if (ended_) return false;
    bool progressed = false;
    size_t taken = 0;
    char chunk[1 << 16];
    for (int wait = timeoutMs; taken < maxBytes; wait = 0) {
        pollfd ready{fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        // Room for a chunk and the line end of a cut line, within the reservation.
        if (size_ + sizeof chunk + 1 > reserved_) {
            ended_ = true;
            error = "input longer than the viewer holds; shown up to here";
            return true;
        }
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            if (n < 0) error = std::strerror(errno);
            ended_ = true;
            return true;
        }
        hold(chunk, static_cast<size_t>(n));
        taken += static_cast<size_t>(n);
        progressed = true;
    }
    return progressed;
}

}  // namespace kestrel
