// Writing the buffered output (see output_sink.h).
#include "kestrel/output_sink.h"

#include <unistd.h>

#include <cerrno>

namespace kestrel {

// Hands bytes to writer_ if set, else to the descriptor, continuing after short writes and EINTR;
// any other error stays in errno_ and stops further descriptor writes.
void OutputSink::write(const char* data, size_t size) {
    if (writer_) {
        if (size > 0) writer_(std::string_view(data, size));
        return;
    }
    size_t done = 0;
    while (errno_ == 0 && done < size) {
        ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            errno_ = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
}

bool OutputSink::flush() {
    write(buffer_.get(), size_);
    // Emptied even after an error: unwritten bytes are not retried.
    size_ = 0;
    return errno_ == 0;
}

}  // namespace kestrel
