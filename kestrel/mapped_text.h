// kestrel view's text: a regular file mapped into memory (other inputs are read whole), with
// line starts found only as far as they are asked for. The index keeps one offset per
// kCheckpointLines lines, so a file of tiny lines costs a few bytes per thousand lines, and
// opening a file of any size reads nothing of it.
#ifndef KESTREL_MAPPED_TEXT_H
#define KESTREL_MAPPED_TEXT_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/line_source.h"

namespace kestrel {

class MappedText final : public LineSource {
public:
    // Maps path ("-": reads standard input). On failure error says what and why.
    static std::unique_ptr<MappedText> open(const std::string& path, std::string& error);
    ~MappedText() override;
    MappedText(const MappedText&) = delete;
    MappedText& operator=(const MappedText&) = delete;

    std::optional<std::string_view> line(long n) override;
    // Where line n starts; nothing when the text has fewer lines.
    std::optional<size_t> lineStart(long n);
    // Line n's number of lines, known once the index reached the end (lineCount() counts them).
    long lineCount();
    // The number of the line that holds byte offset.
    long lineOf(size_t offset);
    std::string_view bytes() const { return {data_, size_}; }

    // Maps the file again after it changed (R, follow mode); a file that is gone or cannot be
    // read keeps what was read. True when the text changed.
    bool reload();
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
    const char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    std::string heap_;  // standard input's bytes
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
    long long modified_ = 0;  // the file's change time when mapped, in nanoseconds
};

}  // namespace kestrel

#endif
