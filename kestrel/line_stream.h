// kestrel cat's text: a file or pipe read in blocks, of which only the lines of the page being
// shown and of the page before it are held (the plug-in restarts a refresh at most at the
// previous window's top). Memory stays flat whatever the input's size, and a page goes out as
// soon as its lines are there: when the input stalls (a pipe with nothing more ready), the lines
// read so far make a page of their own.
//
// The plug-in takes at most 32767 columns of a line. Of a longer line only a head of
// kLineHeadBytes is held and handed to the plug-in; the rest is passed on by readRest() without
// being held, so one endless line (/dev/zero) cannot fill the memory either.
#ifndef KESTREL_LINE_STREAM_H
#define KESTREL_LINE_STREAM_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/line_source.h"

namespace kestrel {

inline constexpr size_t kLineHeadBytes = 1 << 16;

class LineStream final : public LineSource {
public:
    explicit LineStream(int fd) : fd_(fd) {}

    // Reads until lines from `top` on are held for a page: maxLines of them, maxBytes of text, a
    // line cut to its head (it ends the page), the end of the input, or a stall after at least
    // one line. False on a read error (errorNumber() says why).
    bool readPage(long top, size_t maxLines, size_t maxBytes);
    long endLine() const { return first_ + static_cast<long>(lines_.size()); }
    // True once the input has ended and every line was handed out.
    bool finished() const { return ended_ && pending() == 0 && !cutOpen_; }
    // Forgets the lines above `line`.
    void dropBefore(long line);

    std::optional<std::string_view> line(long n) override;
    // The line end of held line n as the input has it: "\n", "\r\n", or "" at the very end.
    std::string_view ending(long n) const;
    // Whether held line n is the head of a longer line.
    bool isCut(long n) const;
    // Passes the rest of the cut line in pieces (none splits a UTF-8 sequence); sets ending to its
    // line end. False on a read error.
    bool readRest(const std::function<void(std::string_view)>& piece, std::string& ending);

    int errorNumber() const { return errno_; }
    size_t bytesRead() const { return bytesRead_; }

private:
    enum class End : unsigned char { Newline, CrNewline, None };
    struct Line {
        size_t offset;  // into buffer_
        size_t length;
        End end;
        bool cut;
    };

    size_t pending() const { return buffer_.size() - scanned_; }
    // Reads one block into the buffer; 0 at the end of the input, -1 on an error.
    long readBlock();
    bool inputReady() const;
    // Turns the complete lines in the buffer into Line records; a partial line longer than
    // kLineHeadBytes becomes a cut head. Returns true when a page limit or a cut was reached.
    bool takeLines(long top, size_t maxLines, size_t maxBytes, size_t& pageBytes);

    int fd_;
    int errno_ = 0;
    bool ended_ = false;
    bool cutOpen_ = false;  // a cut line's rest is still to be passed on
    std::string buffer_;    // lines no longer held, held lines, then the bytes not yet made lines
    size_t scanned_ = 0;    // bytes of buffer_ that belong to Line records (or a cut's head)
    long first_ = 0;        // number of lines_[0]
    std::vector<Line> lines_;
    size_t bytesRead_ = 0;
};

}  // namespace kestrel

#endif
