// Reading and writing framed messages (see message_framing.h).
#include "kestrel/lsp/message_framing.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>

namespace kestrel::lsp {
namespace {

// The most one read takes, 65536 bytes; fill() keeps a buffer of this size on the stack.
constexpr size_t kReadChunk = 1 << 16;

// Folds ASCII letters only, whatever the locale: 'C' is 67, and 67 + 32 is 99, 'c'.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Lines are cut at LF, so the CR of a CR LF ending is still at the back. Dropping it here is
    // what makes the closing line of a header empty.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The value of a Content-Length field, or nothing when it is no whole number in range.
std::optional<size_t> contentLength(std::string_view value) {
    size_t length = 0;
    auto [end, fault] = std::from_chars(value.data(), value.data() + value.size(), length);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 but leaves
    // end short of the value's end and is refused. "-1" is refused too, as the type is unsigned.
    if (fault != std::errc() || end != value.data() + value.size() || value.empty())
        return std::nullopt;
    return length;
}

}  // namespace

bool FrameReader::fill(bool wait) {
    // Once the input has ended or failed, the descriptor is not read again.
    if (ended_) return false;
    if (!wait) {
        pollfd ready{fd_, POLLIN, 0};
        // A zero timeout makes this a question, not a wait. Nothing ready returns false without
        // setting ended_, so a later call may still read.
        if (::poll(&ready, 1, 0) <= 0) return false;
    }
    // Consumed bytes are dropped only once they are at least half of the buffer, so an erase never
    // moves more than it frees: with 100 held and 60 consumed, 40 move. Erasing after each frame
    // would shift a long queue again and again.
    if (start_ > 0 && start_ >= held_.size() / 2) {
        held_.erase(0, start_);
        start_ = 0;
    }
    char chunk[kReadChunk];
    ssize_t n;
    do {
        n = ::read(fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    held_.append(chunk, static_cast<size_t>(n));
    return true;
}

// start_ moves only when something is finished with. An incomplete frame leaves it alone, and the
// next call parses that header again from its beginning.
bool FrameReader::parseHeld(Frame& frame) {
    for (;;) {
        std::string_view held(held_);
        held.remove_prefix(start_);
        if (skippingLine_) {
            // The rest of an overlong header line goes, up to its end.
            size_t newline = held.find('\n');
            start_ += newline == std::string_view::npos ? held.size() : newline + 1;
            if (newline == std::string_view::npos) return false;
            skippingLine_ = false;
            continue;
        }
        std::optional<size_t> length;
        std::string fault;
        size_t at = 0;
        bool closed = false;
        while (!closed) {
            size_t newline = held.find('\n', at);
            if (newline == std::string_view::npos) {
                if (held.size() - at <= kMaxHeaderLine) return false;  // the line is not all here
                frame = {Frame::Kind::BadHeader, {}, "a header line longer than 8192 bytes"};
                start_ += held.size();
                // Everything held is consumed, yet the line's end has not come. The flag makes the
                // next call drop bytes up to that LF before it looks for a header.
                skippingLine_ = true;
                return true;
            }
            std::string_view line = trimmed(held.substr(at, newline - at));
            at = newline + 1;
            if (line.empty()) {
                closed = true;
                break;
            }
            size_t colon = line.find(':');
            if (colon == std::string_view::npos) {
                // A fault does not stop the loop: the header is read to its empty line, so that
                // start_ can move past the whole block.
                fault = "a header line without ':'";
            } else if (sameNameIgnoringCase(trimmed(line.substr(0, colon)), "content-length")) {
                length = contentLength(trimmed(line.substr(colon + 1)));
                if (!length) fault = "a Content-Length that is no number";
            }
        }
        if (at == 1 || (at == 2 && held[0] == '\r')) {  // a stray line end between messages
            start_ += at;
            continue;
        }
        if (fault.empty() && !length) fault = "a header without Content-Length";
        // The line before guarantees a length whenever fault is still empty, so the dereference
        // holds.
        if (fault.empty() && *length > kMaxBodyBytes) fault = "a body larger than 512 MiB";
        if (!fault.empty()) {
            frame = {Frame::Kind::BadHeader, {}, fault};
            start_ += at;
            return true;
        }
        // at never exceeds held.size(), so the subtraction cannot wrap. For "Content-Length: 2",
        // CR LF, CR LF and "{}", at is 21 and start_ then advances by 23.
        if (held.size() - at < *length) return false;
        frame = {Frame::Kind::Message, std::string(held.substr(at, *length)), {}};
        start_ += at + *length;
        return true;
    }
}

Frame FrameReader::next() {
    // Frames read ahead arrived earlier than anything still in held_, so they go first to keep the
    // order.
    if (!ahead_.empty()) {
        Frame frame = std::move(ahead_.front());
        ahead_.pop_front();
        return frame;
    }
    Frame frame;
    while (!parseHeld(frame)) {
        // A default Frame has kind End, and as ended_ stays set, so does each later call's once
        // held_ yields no more frames.
        if (!fill(true)) return Frame{};
    }
    return frame;
}

// Takes the frames already buffered before asking the descriptor for more. The end of the input is
// not queued; next() reports it after the queue is empty. The reference is to the reader's own
// queue, so a change made through it changes what next() returns.
std::deque<Frame>& FrameReader::readAhead() {
    for (;;) {
        Frame frame;
        if (parseHeld(frame)) {
            ahead_.push_back(std::move(frame));
        } else if (!fill(false)) {
            return ahead_;
        }
    }
}
bool writeFrame(int fd, std::string_view body) {
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame.append(body);
    std::string_view rest(frame);
    // A pipe may take only part of a write, so the rest is offered again until nothing is left.
    while (!rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        rest.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace kestrel::lsp
