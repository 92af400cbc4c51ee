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
    long long modified_ = 0;              // the file's change time when mapped, in nanoseconds
};

}  // namespace kestrel

#endif
