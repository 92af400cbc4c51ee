// Input that is not a regular file (a pipe, a FIFO, a terminal, /dev/zero): read as it comes,
// a little at a time, into one reserved stretch of address space, so that the bytes never move
// and views into them stay good while more arrive. A line is held up to kLineHeadBytes; the rest
// of a longer line is read and dropped, and the line is remembered as cut, so that input without
// line ends costs a bounded amount of memory however long it runs.
#ifndef KESTREL_STREAM_READER_H
#define KESTREL_STREAM_READER_H

#include <cstddef>
#include <string>
#include <vector>

namespace kestrel {

class StreamReader {
public:
    // Reads fd (owned when ownsFd: closed at the end).
    StreamReader(int fd, bool ownsFd);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Waits at most timeoutMs (0: not at all) for input, then reads what is there, at most
    // about maxBytes. True when bytes were held or the end was reached; error set on a read error
    // (the input then counts as ended).
    bool pump(int timeoutMs, size_t maxBytes, std::string& error);

    const char* data() const { return data_; }
    size_t size() const { return size_; }
    bool ended() const { return ended_; }
    // Whether the line that starts at offset start was cut (held only up to kLineHeadBytes).
    bool isCut(size_t start) const;
    // Bytes read and dropped from cut lines; of them, from the line being read.
    size_t droppedBytes() const { return dropped_; }
    size_t droppedInLastLine() const { return cutting_ ? dropped_ - droppedBefore_ : 0; }

private:
    void hold(const char* bytes, size_t count);

    int fd_;
    bool ownsFd_;
    char* data_ = nullptr;
    size_t reserved_ = 0;
    size_t size_ = 0;
    bool ended_ = false;
    size_t lineStart_ = 0;      // where the line being read starts
    bool cutting_ = false;      // the line being read is past its bound
    std::vector<size_t> cuts_;  // starts of cut lines, ascending
    size_t dropped_ = 0;
    size_t droppedBefore_ = 0;  // dropped_ when the line being read started
};

}  // namespace kestrel

#endif
