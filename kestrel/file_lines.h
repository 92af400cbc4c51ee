// A regular file's lines for kestrel cat on several threads: the file mapped and indexed once,
// its lines split as kestrel cat's stream splits them (at "\n", a "\r" before it part of the line
// end, a last line without one), and the pages the one-thread path shows.
#ifndef KESTREL_FILE_LINES_H
#define KESTREL_FILE_LINES_H

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "kestrel/line_source.h"

namespace kestrel {

class FileLines {
public:
    // Stops at the first line longer than kLineHeadBytes (fits() is then false): the stream holds
    // only its head and shows it in pieces, the one-thread path's way. A large file is indexed
    // in pieces on several threads (reading it in is most of the cost).
    FileLines(const char* data, size_t size);
    bool fits() const { return fits_; }
    long count() const { return static_cast<long>(starts_.size()) - 1; }
    // Line n without its line end, and the line end ("\n", "\r\n", or "" at the very end).
    std::string_view text(long n) const;
    std::string_view ending(long n) const { return wholeLine(n).substr(text(n).size()); }
    // Where line n starts (n = count(): the file's size).
    size_t offset(long n) const { return starts_[static_cast<size_t>(n)]; }

private:
    std::string_view wholeLine(long n) const {
        const size_t from = starts_[static_cast<size_t>(n)];
        return std::string_view(data_ + from, starts_[static_cast<size_t>(n) + 1] - from);
    }
    // The starts of the lines that begin in bytes from to to - 1 (the line holding `from` is
    // the piece before's); false at a line longer than kLineHeadBytes.
    bool indexPiece(size_t from, size_t to, std::vector<size_t>& starts) const;

    const char* data_;
    size_t size_;
    std::vector<size_t> starts_;  // of every line, then the file's size
    bool fits_ = false;
};

// The lines an editor may read: those below the end of the page it shows, as the one-thread
// path holds them (the plug-in's parse stops at the first line it is refused).
class HeldLines final : public LineSource {
public:
    explicit HeldLines(const FileLines& lines) : lines_(lines) {}
    void holdBelow(long end) { end_ = end; }
    std::optional<std::string_view> line(long n) override {
        if (n < 0 || n >= end_) return std::nullopt;
        return lines_.text(n);
    }

private:
    const FileLines& lines_;
    long end_ = 0;
};

// The tops of the one-thread path's pages, then the line count: `rows` lines a page, or fewer
// once kPageBytes of text are held.
std::vector<long> pageTops(const FileLines& lines, long rows);

}  // namespace kestrel

#endif
