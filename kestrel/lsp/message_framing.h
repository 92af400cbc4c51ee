// The framing of the Language Server Protocol's base layer: each message is a header block
// ("Content-Length: N", other fields ignored, lines ending in CR LF, an empty line to close it)
// followed by N bytes of JSON. The reader is bounded: a header line or a body that passes its
// limit is reported and skipped, never grown without end, so no input can make it hang waiting
// for bytes that will not come or exhaust memory.
#ifndef KESTREL_LSP_MESSAGE_FRAMING_H
#define KESTREL_LSP_MESSAGE_FRAMING_H

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kestrel::lsp {

// The largest body accepted: a whole document travels in one message (didOpen), so this is the
// largest file an editor can hand over, with room for JSON escapes.
inline constexpr size_t kMaxBodyBytes = size_t{512} << 20;
// A header line longer than this is no LSP header.
inline constexpr size_t kMaxHeaderLine = 8192;

struct Frame {
    enum class Kind {
        Message,    // body holds one message's bytes
        BadHeader,  // a header block without a usable Content-Length; error says why
        End,        // the input ended (a frame cut short ends it as well)
    };
    Kind kind = Kind::End;
    std::string body;
    std::string error;
};

class FrameReader {
public:
    explicit FrameReader(int fd) : fd_(fd) {}

    // The next frame, waiting for input as needed.
    Frame next();
    // The frames that can be read without waiting, read ahead from the descriptor as far as it
    // has bytes ready; next() hands them out first. A server looks here for cancellations of
    // the request it is about to answer.
    std::deque<Frame>& readAhead();

private:
    // Fills the buffer with whatever the descriptor has; waits for input only when wait is set.
    // False at the end of the input or on a read error.
    bool fill(bool wait);
    // A frame from the bytes held; false when more bytes are needed.
    bool parseHeld(Frame& frame);

    int fd_;
    std::deque<Frame> ahead_;
    std::string held_;
    size_t start_ = 0;  // first byte of held_ not consumed
    bool ended_ = false;
    bool skippingLine_ = false;  // the rest of an overlong header line is dropped
};

// Writes one message with its header; false when the output failed.
bool writeFrame(int fd, std::string_view body);

}  // namespace kestrel::lsp

#endif
