// The colours the host holds for the lines of one editor, as CmdAddColor leaves them: one cell
// per byte column, each an attribute byte and a flag that says whether anything painted it.
// The flag keeps "painted black on black" (attribute 0) apart from "never painted", which is
// shown in the viewer's own colours. Lines get storage only once something paints them, and a
// host that has shown a line may release it again, so memory follows what is on screen.
#ifndef KESTREL_COLOR_GRID_H
#define KESTREL_COLOR_GRID_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestrel {

// Cell value: attribute in the low byte, kPainted set when a request painted the column.
using Cell = uint16_t;
inline constexpr Cell kPainted = 0x100;
inline constexpr uint8_t kUnpaintedAttribute = 0x07;  // light grey on black, the text-mode default

inline uint8_t cellAttribute(Cell cell) { return static_cast<uint8_t>(cell); }
// The attribute a viewer shows: what was painted, else the text-mode default.
inline uint8_t shownAttribute(Cell cell) {
    return (cell & kPainted) ? static_cast<uint8_t>(cell) : kUnpaintedAttribute;
}

class ColorGrid {
public:
    void reset(size_t lineCount);

    // startColumn -1 clears the line. Otherwise columns startColumn to endColumn (inclusive) of
    // the line get attribute; columns at or past limit are dropped (limit is the line's length
    // or the right edge of the window, whichever is larger). Requests for lines outside the
    // document, or with endColumn below startColumn, change nothing.
    void paint(long line, long startColumn, long endColumn, uint8_t attribute, size_t limit);
    void clear(long line);
    // Frees what a line holds; it reads as never painted afterwards.
    void release(size_t line);

    // The cells of a line; empty when nothing painted it (every column unpainted). When not empty
    // it covers at least the columns painted so far.
    std::span<const Cell> cells(size_t line) const {
        return line < lines_.size() ? std::span<const Cell>(lines_[line]) : std::span<const Cell>();
    }

private:
    std::vector<std::vector<Cell>> lines_;
    // Storage of released lines, handed to the next lines painted: paging through a file then
    // allocates once per window line, not once per line of the file.
    std::vector<std::vector<Cell>> spare_;
};

}  // namespace kestrel

#endif
