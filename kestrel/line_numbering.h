// The line numbers kestrel view tells the plug-in. Normally they are the file's own. A jump far
// past what the line index has counted (the end of a 2 GB file) would first have to count every
// line on the way; instead the viewer opens a new editor in which the line at the jump target is
// numbered kAnchorNumber and its neighbours are found from the bytes around it. Line 0 stays the
// file's first line, which the plug-in reads to choose the type; the plug-in never reads more
// than its backparse lines above the window, so the numbers between are never asked for. The
// colours are those of a jump as the plug-in defines it: the parse restarts backparse lines above.
#ifndef KESTREL_LINE_NUMBERING_H
#define KESTREL_LINE_NUMBERING_H

#include <deque>
#include <optional>
#include <string_view>

#include "kestrel/line_source.h"
#include "kestrel/mapped_text.h"

namespace kestrel {

class LineNumbering final : public LineSource {
public:
    static constexpr long kAnchorNumber = 1L << 24;

    explicit LineNumbering(MappedText& text) : text_(text) {}

    void useFileNumbers() {
        anchored_ = false;
        starts_.clear();
    }
    // The line holding offset becomes line kAnchorNumber.
    void anchorAt(size_t offset);
    bool anchored() const { return anchored_; }

    std::optional<std::string_view> line(long n) override;
    std::optional<size_t> start(long n);
    // The number of the line holding offset (anchored: counted from the nearest known line).
    long numberOf(size_t offset);
    // The file's own number of line n when it is known without counting far.
    std::optional<long> fileNumber(long n);
    long lastLine();

private:
    MappedText& text_;
    bool anchored_ = false;
    std::deque<size_t> starts_;  // anchored: start of line first_ + i
    long first_ = 0;
};

}  // namespace kestrel

#endif
