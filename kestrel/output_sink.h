// Buffered output to a file descriptor. Renderers append small pieces per character; this
// collects them and writes in large blocks, so output costs little next to the highlighting.
// A failed write is remembered and reported once by the command.
#ifndef KESTREL_OUTPUT_SINK_H
#define KESTREL_OUTPUT_SINK_H

#include <string>
#include <string_view>

namespace kestrel {

class OutputSink {
public:
    explicit OutputSink(int fd) : fd_(fd) { buffer_.reserve(kBlock * 2); }
    ~OutputSink() { flush(); }
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    void append(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kBlock) flush();
    }
    void append(char c) {
        buffer_.push_back(c);
        if (buffer_.size() >= kBlock) flush();
    }
    // Writes what is buffered; false once any write has failed (errorNumber() says why).
    bool flush();
    int errorNumber() const { return errno_; }

private:
    static constexpr size_t kBlock = 1 << 16;
    int fd_;
    int errno_ = 0;
    std::string buffer_;
};

}  // namespace kestrel

#endif
