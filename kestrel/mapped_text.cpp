// Mapping a file and finding its lines as they are asked for (see mapped_text.h).
#include "kestrel/mapped_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kestrel/decompress.h"
#include "kestrel/mapping_fault.h"

namespace kestrel {
namespace {

// Counting line ends a block at a time lets the compiler use wide compares; checkpoints and
// the lines asked for are then found within the block.
constexpr size_t kScanBlock = 1 << 16;

// Eight bytes at a time: a byte of x is 0 where the text has '\n'; adding 0x7F to its low seven
// bits carries into bit 7 for every other byte, so bit 7 of ~(sum | x) is set exactly at them.
size_t countNewlines(const char* data, size_t size) {
    constexpr uint64_t kNewlines = 0x0A0A0A0A0A0A0A0AULL;
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
    size_t count = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // memcpy allows a read at an address that is not a multiple of 8.
        std::memcpy(&word, data + i, 8);
        const uint64_t x = word ^ kNewlines;
        // For '\n' x is 0, the sum 0x7F, and bit 7 of the complement is set. For 'A' x is 0x4B,
        // the sum 0xCA, and the bit is clear. Byte 0x8A gives x 0x80 and a sum of only 0x7F, which
        // is why x is or-ed in. A sum is at most 0xFE, so nothing carries into the next byte.
        count += static_cast<size_t>(__builtin_popcountll(~(((x & kLow) + kLow) | x) & ~kLow));
    }
    for (; i < size; ++i) count += data[i] == '\n';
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

MappedText::~MappedText() {
    unmap();
    // The decompressor ends once its pipe is closed (a write to it fails), then is waited for.
    stream_.reset();
    if (decompressor_ > 0) ::waitpid(decompressor_, nullptr, 0);
}

void MappedText::unmap() {
    unguardMapping(guardSlot_);
    guardSlot_ = -1;
    if (mapped_) ::munmap(const_cast<char*>(data_), size_);
    mapped_ = false;
    data_ = "";  // an empty text still has an address
    size_ = 0;
}

bool MappedText::load(std::string& error) {
    const bool fromStdin = path_ == "-";
    const std::string shown = fromStdin ? std::string("standard input") : "'" + path_ + "'";
    // Standard input is read through a copy of the descriptor: the viewer then takes its keys
    // from the terminal on descriptor 0.
    int fd = fromStdin ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                       : ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    auto fail = [&](const std::string& why) {
        error = why;
        if (fd >= 0) ::close(fd);
        return false;
    };
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        return fail("cannot read " + shown + ": " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) return fail("cannot show " + shown + ": it is a directory");
    if (const char* program = fromStdin ? nullptr : decompressorFor(path_)) {
        ::close(fd);
        fd = startDecompressor(program, path_, decompressor_, error);
        if (fd < 0) return false;
        info.st_mode = S_IFIFO;
    }
    if (!S_ISREG(info.st_mode)) {
        unmap();
        stream_ = std::make_unique<StreamReader>(fd, true);
        data_ = stream_->data();
        return true;
    }
    const void* map = nullptr;
    if (info.st_size > 0) {
        map = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) return fail("cannot read " + shown + ": " + std::strerror(errno));
    }
    ::close(fd);
    unmap();
    if (map != nullptr) {
        data_ = static_cast<const char*>(map);
        size_ = static_cast<size_t>(info.st_size);
        mapped_ = true;
        guardSlot_ = guardMapping(data_, size_);
    }
    modified_ = changeTime(info);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

bool MappedText::faulted() const { return mappingFaulted(guardSlot_); }

bool MappedText::reload() {
    if (stream_) return false;
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;  // gone: keep it
    const bool same = static_cast<size_t>(info.st_size) == size_ && changeTime(info) == modified_ &&
                      info.st_dev == device_ && info.st_ino == inode_;
    if (same && !faulted()) return false;
    std::string error;
    if (!load(error)) return false;
    // Whatever was found in the old text (line starts, the count) may be wrong in the new one,
    // even where the file only grew: it may have been rewritten first.
    resetIndex();
    return true;
}

bool MappedText::pump(int timeoutMs, size_t maxBytes) {
    if (!streaming()) return false;
    const bool grew = stream_->pump(timeoutMs, maxBytes, streamError_);
    data_ = stream_->data();
    size_ = stream_->size();
    if (stream_->ended()) noteEnd();
    return grew;
}

// With the whole text there and scanned, the count of lines is known.
void MappedText::noteEnd() {
    if (scanned_ == size_ && complete() && lineCount_ < 0)
        lineCount_ = linesBefore_ + (size_ > 0 && data_[size_ - 1] != '\n' ? 1 : 0);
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
            if (found == nullptr) {  // the page went while it was counted (see reload)
                scanned_ = size_;
                break;
            }
            scanned_ = static_cast<size_t>(static_cast<const char*>(found) - data_) + 1;
            ++linesBefore_;
        }
        if (linesBefore_ == nextCheckpoint) checkpoints_.push_back(scanned_);
    }
    noteEnd();
}

void MappedText::release(size_t from, size_t to) {
    // Bytes in heap_ have no file behind them to be read back from.
    if (!mapped_) return;
    // Whole pages only; the bytes stay in the page cache and come back when touched.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, so neighbouring bytes keep their pages: with
    // 4096-byte pages, 5000 to 20000 becomes 8192 to 16384.
    from = (from + page - 1) / page * page;
    to = to / page * page;
    if (to > from) ::madvise(const_cast<char*>(data_) + from, to - from, MADV_DONTNEED);
}

void MappedText::extendTo(long line) {
    size_t released = scanned_;
    while (linesBefore_ < line && scanned_ < size_) {
        scanBlock(line);
        if (scanned_ - released >= kReleaseBytes + kScanBlock) {
            release(released, scanned_ - kScanBlock);
            released = scanned_ - kScanBlock;
        }
    }
    noteEnd();
}

void MappedText::extendPast(size_t offset) {
    size_t released = scanned_;
    while (scanned_ <= offset && scanned_ < size_) {
        scanBlock(LONG_MAX);
        if (scanned_ - released >= kReleaseBytes + kScanBlock) {
            release(released, scanned_ - kScanBlock);
            released = scanned_ - kScanBlock;
        }
    }
    noteEnd();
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
        if (found == nullptr) return std::nullopt;  // a lost page: reload() follows
        start = static_cast<size_t>(static_cast<const char*>(found) - data_) + 1;
    }
    // A stream's next line exists once its first byte has come.
    if (start >= size_ && !complete()) return std::nullopt;
    lastLine_ = n;
    lastStart_ = start;
    return start;
}

std::optional<std::string_view> MappedText::line(long n) {
    auto start = lineStart(n);
    if (!start) return std::nullopt;
    return lineFrom(*start);
}

long MappedText::lineCount() {
    extendTo(LONG_MAX);
    if (lineCount_ >= 0) return lineCount_;
    return linesBefore_ + (size_ > 0 && data_[size_ - 1] != '\n' ? 1 : 0);
}

long MappedText::lineOf(size_t offset) {
    offset = std::min(offset, size_);
    extendPast(offset);
    // The first checkpoint is 0, so there is one at or before the offset. The line ends from there
    // up to the offset are counted; a newline at the offset itself still belongs to the line it
    // ends.
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), offset);
    const size_t k = static_cast<size_t>(after - checkpoints_.begin()) - 1;
    return static_cast<long>(k) * kCheckpointLines +
           static_cast<long>(countNewlines(data_ + checkpoints_[k], offset - checkpoints_[k]));
}

}  // namespace kestrel

namespace kestrel {

size_t MappedText::find(std::string_view pattern, size_t from) {
    const std::string_view bytes(data_, size_);
    // Slice by slice, so that the pages passed over can be given back as the search goes.
    for (size_t at = from; at < size_; at += kReleaseBytes) {
        // Slices overlap by the pattern's length, so a match that straddles a slice's edge is
        // found.
        const size_t end = std::min(size_, at + kReleaseBytes + pattern.size());
        size_t found = bytes.substr(0, end).find(pattern, at);
        if (found != std::string_view::npos) return found;
        release(at, std::min(size_, at + kReleaseBytes));
    }
    return std::string_view::npos;
}

std::optional<size_t> MappedText::nextLineStart(size_t start) const {
    if (start >= size_) return std::nullopt;
    const void* found = std::memchr(data_ + start, '\n', size_ - start);
    if (found == nullptr) return std::nullopt;
    size_t next = static_cast<size_t>(static_cast<const char*>(found) - data_) + 1;
    // A newline that is the last byte starts no further line.
    if (next >= size_) return std::nullopt;
    return next;
}

std::optional<size_t> MappedText::previousLineStart(size_t start) const {
    if (start == 0 || start > size_) return std::nullopt;
    // With start at a line's beginning, the byte before it is the newline of the previous line and
    // belongs to that line.
    return lineStartOf(start - 1);
}

size_t MappedText::lineStartOf(size_t offset) const {
    if (offset >= size_) offset = size_ == 0 ? 0 : size_ - 1;
    if (offset == 0) return 0;
    // Searches the bytes before offset, not offset itself. In "ab\ncd" offset 2, the newline,
    // gives 0 and offset 4 gives 3.
    const void* found = ::memrchr(data_, '\n', offset);
    return found == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(found) - data_) + 1;
}

std::string_view MappedText::lineFrom(size_t start) const {
    const void* found = std::memchr(data_ + start, '\n', size_ - start);
    size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - data_) : size_;
    // A '\r' is dropped only in front of a newline; a last line without one keeps it. start must
    // not lie past size_.
    if (found && end > start && data_[end - 1] == '\r') --end;
    return std::string_view(data_ + start, end - start);
}

long MappedText::lineEndsBetween(size_t from, size_t to) const {
    to = std::min(to, size_);
    return from < to ? static_cast<long>(countNewlines(data_ + from, to - from)) : 0;
}

std::optional<long> MappedText::knownLineOf(size_t offset) {
    // Answers only where the index has already passed, so lineOf() has no further scanning to do.
    if (offset >= scanned_ && scanned_ < size_) return std::nullopt;
    return lineOf(offset);
}

}  // namespace kestrel
