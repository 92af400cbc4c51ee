// kestrel view's text: a regular file mapped into memory, or other input (a pipe, a FIFO) read
// as it comes (see stream_reader.h), with line starts found only as far as they are asked for.
// A mapped file that shrinks under the viewer faults into zeros, not into a crash (see
// mapping_fault.h); reload() then maps it as it now is. The index keeps one offset per
// kCheckpointLines lines, so a file of tiny lines costs a few bytes per thousand lines, and
// opening a file of any size reads nothing of it.
#ifndef KESTREL_MAPPED_TEXT_H
#define KESTREL_MAPPED_TEXT_H

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/line_source.h"
#include "kestrel/stream_reader.h"

namespace kestrel {

class MappedText final : public LineSource {
public:
    // Maps path; "-" reads standard input, and input that is not a regular file is read as it
    // comes (pump()), as is a compressed file's content (see decompress.h). On failure error
    // says what and why.
    static std::unique_ptr<MappedText> open(const std::string& path, std::string& error);
    ~MappedText() override;
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    std::optional<std::string_view> line(long n) override;
    // Where line n starts; nothing when the text has fewer lines.
    std::optional<size_t> lineStart(long n);
    // The number of lines (of a stream: of those read so far).
    long lineCount();
    // The number of the line that holds byte offset.
    long lineOf(size_t offset);
    std::string_view bytes() const { return {data_, size_}; }

    // Maps the file again when it changed on disk (its size, change time or identity) or a page
    // of it was lost; everything found in the old text is forgotten. A file that is gone or
    // cannot be read keeps what was read. True when the text changed.
    bool reload();
    // A page of the mapping was lost since it was mapped (the file shrank): reload.
    bool faulted() const;

    // Input read as it comes: true while more may come.
    bool streaming() const { return stream_ && !stream_->ended(); }
    // Reads what the stream has (waiting at most timeoutMs). True when the text grew or ended.
    bool pump(int timeoutMs, size_t maxBytes = kPumpBytes);
    static constexpr size_t kPumpBytes = 4u << 20;
    // A stream whose last line has gone on without an end for long (/dev/zero): reading on only
    // spends time, so the viewer reads it only when asked to (a jump, a search).
    bool inEndlessLine() const {
        return stream_ && stream_->droppedInLastLine() > kEndlessLineBytes;
    }
    static constexpr size_t kEndlessLineBytes = 64u << 20;
    // Whether the line that starts at start was held only in part (see stream_reader.h).
    bool isCut(size_t start) const { return stream_ && stream_->isCut(start); }
    // The last read error of a stream, empty when none.
    const std::string& streamError() const { return streamError_; }
    const std::string& path() const { return path_; }

    // Where pattern first occurs at or after from; npos when nowhere.
    size_t find(std::string_view pattern, size_t from);
    // Line starts found from a known one by looking at the bytes around it, without the index.
    std::optional<size_t> nextLineStart(size_t start) const;
    std::optional<size_t> previousLineStart(size_t start) const;
    size_t lineStartOf(size_t offset) const;
    // The line that starts at start, without its line end.
    std::string_view lineFrom(size_t start) const;
    // The number of the line holding offset when the index has reached it already (cheap).
    std::optional<long> knownLineOf(size_t offset);
    // The number of lines, when the index has reached the end already.
    std::optional<long> knownLineCount() const {
        return lineCount_ >= 0 ? std::optional<long>(lineCount_) : std::nullopt;
    }
    // Line ends between two offsets.
    long lineEndsBetween(size_t from, size_t to) const;

    // Bytes the index has scanned (for the benchmarks: how much a jump read).
    size_t indexedBytes() const { return scanned_; }

private:
    MappedText() = default;
    void unmap();
    bool load(std::string& error);
    // Scans on until line `line` starts in the index or the text ends.
    void extendTo(long line);

    static constexpr long kCheckpointLines = 1024;
    std::string path_;
    const char* data_ = "";
    size_t size_ = 0;
    bool mapped_ = false;
    std::unique_ptr<StreamReader> stream_;  // input that is not a regular file
    std::string streamError_;
    int guardSlot_ = -1;      // the mapping's slot in mapping_fault.h
    pid_t decompressor_ = 0;  // the child that decompresses a compressed file
    // The text is all there: a file, or a stream that ended.
    bool complete() const { return !stream_ || stream_->ended(); }
    void noteEnd();
    void resetIndex();
    // Gives back the mapped pages of a range that a scan has passed: a search or a count through
    // a large file would otherwise leave all of it resident.
    void release(size_t from, size_t to);
    static constexpr size_t kReleaseBytes = 16u << 20;
    // Scans on until the index has passed offset or the text ends.
    void extendPast(size_t offset);
    void scanBlock(long lineLimit);

    std::vector<size_t> checkpoints_{0};  // start of line k * kCheckpointLines
    size_t scanned_ = 0;                  // bytes the index has passed
    long linesBefore_ = 0;                // line ends in them
    long lineCount_ = -1;                 // known once the scan reached the end
    // The line asked for last: the next one is found from it, not from a checkpoint.
    long lastLine_ = -1;
    size_t lastStart_ = 0;
    // The file as it was mapped: change time in nanoseconds, device and inode.
    long long modified_ = 0;
    unsigned long long device_ = 0, inode_ = 0;
};

}  // namespace kestrel

#endif
