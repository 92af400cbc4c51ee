// Reading kestrel cat's input page by page (see line_stream.h).
#include "kestrel/line_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kestrel {
namespace {

// Large enough that a regular file is read in few calls, small enough to stay flat.
constexpr size_t kBlockBytes = 1 << 18;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many bytes at the end of text to keep back so that a UTF-8 sequence or a CR LF is not
// split between two pieces.
size_t heldBack(std::string_view text) {
    size_t end = text.size();
    const size_t keep = end > 0 && text[end - 1] == '\r' ? 1 : 0;
    end -= keep;
    // Looks back for the last lead byte. A text ending in E2 82 has a lead that needs 3 bytes at
    // back 2, so 2 bytes are kept; with the third byte present nothing is. Three steps suffice, as
    // a 4-byte sequence lacks at least one byte when it is incomplete.
    for (size_t back = 1; back <= 3 && back <= end; ++back) {
        unsigned char c = static_cast<unsigned char>(text[end - back]);
        if ((c & 0xC0) == 0x80) continue;
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? keep + back : keep;
    }
    return keep;
}

}  // namespace

long LineStream::readBlock() {
    // One block per thread serves every stream on it; its bytes are copied into buffer_ before the
    // function returns.
    static thread_local std::unique_ptr<char[]> block(new char[kBlockBytes]);
    for (;;) {
        ssize_t n = ::read(fd_, block.get(), kBlockBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            errno_ = errno;
            return -1;
        }
        buffer_.append(block.get(), static_cast<size_t>(n));
        bytesRead_ += static_cast<size_t>(n);
        return n;
    }
}

bool LineStream::inputReady() const {
    struct pollfd poller {
        fd_, POLLIN, 0
    };
    // With a timeout of 0 this never waits. An error or a hang-up also counts as ready, so that
    // the read that follows can report it.
    return ::poll(&poller, 1, 0) != 0;
}

bool LineStream::takeLines(long top, size_t maxLines, size_t maxBytes, size_t& pageBytes) {
    auto full = [&] {
        return endLine() - top >= static_cast<long>(maxLines) || pageBytes >= maxBytes;
    };
    if (full()) return true;
    const char* data = buffer_.data();
    while (scanned_ < buffer_.size()) {
        const void* found = std::memchr(data + scanned_, '\n', buffer_.size() - scanned_);
        if (found == nullptr) break;
        size_t newline = static_cast<size_t>(static_cast<const char*>(found) - data);
        size_t length = newline - scanned_;
        End end = End::Newline;
        if (length > 0 && data[newline - 1] == '\r') {
            --length;
            end = End::CrNewline;
        }
        if (length > kLineHeadBytes) break;  // cut below, like a line whose end is not here yet
        lines_.push_back({scanned_, length, end, false});
        pageBytes += length;
        scanned_ = newline + 1;
        if (full()) return true;
    }
    // There is at least one byte past the head here, which makes the look at data[scanned_ +
    // length] valid. If a 3-byte character starts at byte 65535 of the line, byte 65536 is a
    // continuation byte and the head shrinks to 65535.
    if (pending() > kLineHeadBytes) {
        size_t length = kLineHeadBytes;
        while (length > kLineHeadBytes - 4 && isContinuationByte(data[scanned_ + length])) --length;
        lines_.push_back({scanned_, length, End::None, true});
        scanned_ += length;
        cutOpen_ = true;
        return true;
    }
    return false;
}

bool LineStream::readPage(long top, size_t maxLines, size_t maxBytes) {
    size_t pageBytes = 0;
    // Lines from top on that an earlier call left in memory count towards this page's byte limit.
    for (long n = std::max(top, first_); n < endLine(); ++n)
        pageBytes += lines_[static_cast<size_t>(n - first_)].length;
    for (;;) {
        // While a cut line's rest is pending, the bytes at scanned_ are not the start of a line,
        // so nothing more is taken until readRest() has passed them on.
        if (cutOpen_ || takeLines(top, maxLines, maxBytes, pageBytes)) return true;
        if (ended_) {
            // The input ended without a newline, so what is left becomes the last line.
            if (pending() > 0) {
                lines_.push_back({scanned_, pending(), End::None, false});
                scanned_ = buffer_.size();
            }
            return true;
        }
        // A stall ends the page once it has a line; with none yet, the read below is allowed to
        // block.
        if (endLine() > top && !inputReady()) return true;
        long n = readBlock();
        if (n < 0) return false;
        if (n == 0) ended_ = true;
    }
}

bool LineStream::readRest(const std::function<void(std::string_view)>& piece, std::string& ending) {
    while (cutOpen_) {
        std::string_view rest(buffer_.data() + scanned_, pending());
        size_t newline = rest.find('\n');
        if (newline != std::string_view::npos) {
            std::string_view last = rest.substr(0, newline);
            ending = "\n";
            if (!last.empty() && last.back() == '\r') {
                last.remove_suffix(1);
                ending = "\r\n";
            }
            piece(last);
            // Removes the rest together with its newline, so scanned_ then points at the start of
            // the next line. The view given to piece() dies with this erase.
            buffer_.erase(scanned_, newline + 1);
            cutOpen_ = false;
            return true;
        }
        if (ended_) {
            // No more bytes can complete a sequence, so the held-back ones go out too.
            piece(rest);
            buffer_.resize(scanned_);
            ending.clear();
            cutOpen_ = false;
            return true;
        }
        size_t keep = heldBack(rest);
        piece(rest.substr(0, rest.size() - keep));
        buffer_.erase(scanned_, rest.size() - keep);
        long n = readBlock();
        if (n < 0) return false;
        if (n == 0) ended_ = true;
    }
    return true;
}

void LineStream::dropBefore(long line) {
    if (line <= first_) return;
    size_t count = static_cast<size_t>(std::min(line, endLine()) - first_);
    // Everything before the first kept line is droppable, including bytes of lines forgotten
    // earlier but left in the buffer. With 300 of 1000 bytes droppable the buffer stays; with 600
    // it is compacted.
    const size_t dropped = count < lines_.size() ? lines_[count].offset : scanned_;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(count));
    first_ += static_cast<long>(count);
    // The bytes of dropped lines go once they outweigh the rest, so each byte moves about once.
    if (dropped < buffer_.size() - dropped) return;
    buffer_.erase(0, dropped);
    scanned_ -= dropped;
    // Offsets count from the start of buffer_ and have to move with it.
    for (Line& l : lines_) l.offset -= dropped;
}

std::optional<std::string_view> LineStream::line(long n) {
    if (n < first_ || n >= endLine()) return std::nullopt;
    const Line& l = lines_[static_cast<size_t>(n - first_)];
    // The view points into buffer_, so it holds only until the next call that reads or drops.
    return std::string_view(buffer_.data() + l.offset, l.length);
}

std::string_view LineStream::ending(long n) const {
    if (n < first_ || n >= endLine()) return {};
    switch (lines_[static_cast<size_t>(n - first_)].end) {
        case End::Newline: return "\n";
        case End::CrNewline: return "\r\n";
        case End::None: return {};
    }
    return {};
}

bool LineStream::isCut(long n) const {
    return n >= first_ && n < endLine() && lines_[static_cast<size_t>(n - first_)].cut;
}

}  // namespace kestrel
