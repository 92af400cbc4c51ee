// Mapping a file and finding its lines as they are asked for (see mapped_text.h).
#include "kestrel/mapped_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace kestrel {
namespace {

// Counting line ends a block at a time lets the compiler use wide compares; checkpoints and
// the lines asked for are then found within the block.
constexpr size_t kScanBlock = 1 << 16;

size_t countNewlines(const char* data, size_t size) {
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) count += data[i] == '\n';
    return count;
}

long long changeTime(const struct stat& info) {
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

}  // namespace

std::unique_ptr<MappedText> MappedText::open(const std::string& path, std::string& error) {
    std::unique_ptr<MappedText> text(new MappedText());
    text->path_ = path;
    if (!text->load(error)) return nullptr;
    return text;
}

MappedText::~MappedText() { unmap(); }

void MappedText::unmap() {
    if (mapped_) ::munmap(const_cast<char*>(data_), size_);
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
}

bool MappedText::load(std::string& error) {
    const bool fromStdin = path_ == "-";
    const std::string shown = fromStdin ? std::string("standard input") : "'" + path_ + "'";
    int fd = fromStdin ? STDIN_FILENO : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        if (fd > STDIN_FILENO) ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "cannot show " + shown + ": it is a directory";
        if (fd > STDIN_FILENO) ::close(fd);
        return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* map = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            error = "cannot read " + shown + ": " + std::strerror(errno);
            if (fd > STDIN_FILENO) ::close(fd);
            return false;
        }
        unmap();
        data_ = static_cast<const char*>(map);
        size_ = static_cast<size_t>(info.st_size);
        mapped_ = true;
    } else if (!S_ISREG(info.st_mode)) {
        std::string bytes;
        char chunk[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + shown + ": " + std::strerror(errno);
                if (fd > STDIN_FILENO) ::close(fd);
                return false;
            }
            bytes.append(chunk, static_cast<size_t>(n));
        }
        unmap();
        heap_ = std::move(bytes);
        data_ = heap_.data();
        size_ = heap_.size();
    } else {
        unmap();
        heap_.clear();
        data_ = heap_.data();
    }
    modified_ = changeTime(info);
    if (fd > STDIN_FILENO) ::close(fd);
    return true;
}

bool MappedText::reload() {
    if (path_ == "-") return false;
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;  // gone: keep it
    if (static_cast<size_t>(info.st_size) == size_ && changeTime(info) == modified_) return false;
    const bool grew = static_cast<size_t>(info.st_size) >= size_;
    std::string error;
    if (!load(error)) return false;
    // A file that grew (a log being written) keeps the line starts found so far; any other
    // change starts the index again.
    if (grew) {
        lineCount_ = -1;
    } else {
        resetIndex();
    }
    lastLine_ = -1;
    return true;
}

void MappedText::resetIndex() {
    checkpoints_.assign(1, 0);
    scanned_ = 0;
    linesBefore_ = 0;
    lineCount_ = -1;
    lastLine_ = -1;
}

// One step of the scan: a whole block when it holds no checkpoint and not the line end
// `lineLimit` - 1, else line by line up to the first of them.
void MappedText::scanBlock(long lineLimit) {
    const size_t block = std::min(kScanBlock, size_ - scanned_);
    const long nextCheckpoint = (linesBefore_ / kCheckpointLines + 1) * kCheckpointLines;
    const long limit = std::min(lineLimit, nextCheckpoint);
    const size_t count = countNewlines(data_ + scanned_, block);
    if (linesBefore_ + static_cast<long>(count) < limit) {
        linesBefore_ += static_cast<long>(count);
        scanned_ += block;
    } else {
        while (linesBefore_ < limit) {
            const void* found = std::memchr(data_ + scanned_, '\n', size_ - scanned_);
            scanned_ = static_cast<size_t>(static_cast<const char*>(found) - data_) + 1;
            ++linesBefore_;
        }
        if (linesBefore_ == nextCheckpoint) checkpoints_.push_back(scanned_);
    }
    if (scanned_ == size_) lineCount_ = linesBefore_ + (size_ > 0 && data_[size_ - 1] != '\n' ? 1 : 0);
}

void MappedText::extendTo(long line) {
    while (linesBefore_ < line && scanned_ < size_) scanBlock(line);
    if (scanned_ == size_ && lineCount_ < 0) lineCount_ = linesBefore_ + (size_ > 0 && data_[size_ - 1] != '\n' ? 1 : 0);
}

void MappedText::extendPast(size_t offset) {
    while (scanned_ <= offset && scanned_ < size_) scanBlock(LONG_MAX);
    if (scanned_ == size_ && lineCount_ < 0) lineCount_ = linesBefore_ + (size_ > 0 && data_[size_ - 1] != '\n' ? 1 : 0);
}

std::optional<size_t> MappedText::lineStart(long n) {
    if (n < 0) return std::nullopt;
    extendTo(n);
    if (linesBefore_ < n || (lineCount_ >= 0 && n >= lineCount_)) return std::nullopt;
    long line = n / kCheckpointLines * kCheckpointLines;
    size_t start = checkpoints_[static_cast<size_t>(n / kCheckpointLines)];
    if (lastLine_ >= line && lastLine_ <= n) {
        line = lastLine_;
        start = lastStart_;
    }
    for (; line < n; ++line) {
        const void* found = std::memchr(data_ + start, '\n', size_ - start);
        start = static_cast<size_t>(static_cast<const char*>(found) - data_) + 1;
    }
    lastLine_ = n;
    lastStart_ = start;
    return start;
}

std::optional<std::string_view> MappedText::line(long n) {
    auto start = lineStart(n);
    if (!start) return std::nullopt;
    const void* found = std::memchr(data_ + *start, '\n', size_ - *start);
    size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - data_) : size_;
    if (found && end > *start && data_[end - 1] == '\r') --end;
    return std::string_view(data_ + *start, end - *start);
}

long MappedText::lineCount() {
    extendTo(LONG_MAX);
    return lineCount_;
}

long MappedText::lineOf(size_t offset) {
    offset = std::min(offset, size_);
    extendPast(offset);
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
    const size_t k = static_cast<size_t>(after - checkpoints_.begin()) - 1;
    return static_cast<long>(k) * kCheckpointLines +
           static_cast<long>(countNewlines(data_ + checkpoints_[k], offset - checkpoints_[k]));
}

}  // namespace kestrel
