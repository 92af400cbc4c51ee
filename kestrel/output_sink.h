// Buffered output to a file descriptor. Renderers append small pieces per character run; this
// collects them and writes in large blocks, so output costs little next to the highlighting.
// A failed write is remembered and reported once by the command. A sink may also hand its blocks
// to a function instead (a worker thread's output, written later in the files' order).
#ifndef KESTREL_OUTPUT_SINK_H
#define KESTREL_OUTPUT_SINK_H

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace kestrel {

class OutputSink {
public:
    explicit OutputSink(int fd) : fd_(fd), buffer_(new char[kBlock]) {}
    using BlockWriter = std::function<void(std::string_view)>;
    explicit OutputSink(BlockWriter writer)
        : fd_(-1), writer_(std::move(writer)), buffer_(new char[kBlock]) {}
    ~OutputSink() { flush(); }
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // The pieces are small (a token, an escape sequence): a copy into the block, no checks of a
    // growing string.
    void append(std::string_view text) {
        if (size_ + text.size() > kBlock) {
            flush();
            if (text.size() > kBlock) {
                write(text.data(), text.size());
                return;
            }
        }
        std::memcpy(buffer_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    void append(char c) {
        if (size_ == kBlock) flush();
        buffer_[size_++] = c;
    }
    // Writes what is buffered; false once any write has failed (errorNumber() says why).
    bool flush();
    int errorNumber() const { return errno_; }

private:
    static constexpr size_t kBlock = 1 << 16;
    void write(const char* data, size_t size);

    int fd_;
    BlockWriter writer_;
    int errno_ = 0;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;
};

}  // namespace kestrel

#endif
