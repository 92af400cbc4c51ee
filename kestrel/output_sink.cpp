// Writing the buffered output (see output_sink.h).
#include "kestrel/output_sink.h"

#include <unistd.h>

#include <cerrno>

namespace kestrel {

bool OutputSink::flush() {
    size_t done = 0;
    while (errno_ == 0 && done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            errno_ = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return errno_ == 0;
}

}  // namespace kestrel
