// The colours the host holds for the lines of one window, as CmdAddColor leaves them: one cell
// per byte column, each an attribute byte and a flag that says whether anything painted it.
// The flag keeps "painted black on black" (attribute 0) apart from "never painted", which is
// shown in the viewer's own colours. Only the window's lines are held, and a line holds cells
// only up to the last column painted, so memory follows the window, not the file.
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

// The plug-in's columns are 15-bit: nothing past this can be painted, however long the line.
inline constexpr long kPaintableColumns = 32768;

inline uint8_t cellAttribute(Cell cell) { return static_cast<uint8_t>(cell); }
// The attribute a viewer shows: what was painted, else the text-mode default.
inline uint8_t shownAttribute(Cell cell) {
    return (cell & kPainted) ? static_cast<uint8_t>(cell) : kUnpaintedAttribute;
}

class ColorGrid {
public:
    // Holds lines firstLine to firstLine + count - 1 from now on, all unpainted. The storage of
    // earlier lines is kept for reuse, so paging allocates once per window row.
    void reset(long firstLine, size_t count);

    // Row index of a line of the window, or -1 for a line outside it.
    long rowOf(long line) const {
        const long row = line - first_;
        return row >= 0 && row < static_cast<long>(count_) ? row : -1;
    }
    // Row row (0 = the window's first line) holds no colour from now on.
    void clear(long row) {
        Row& r = rows_[static_cast<size_t>(row)];
        r.size = r.uniform = 0;
        r.background = false;
    }
    // Columns startColumn to endColumn (inclusive) of row row get attribute; columns at or past
    // limit (and at or past kPaintableColumns) are dropped (the caller passes the row's limit for
    // this attribute: past the text only a background shows). Nothing changes when endColumn is
    // below startColumn.
    void paint(long row, long startColumn, long endColumn, uint8_t attribute, size_t limit);

    // The cells of a line; empty when nothing painted it (every column unpainted). Columns past
    // the end were never painted.
    std::span<const Cell> cells(long line) const {
        if (line < first_ || line - first_ >= static_cast<long>(count_)) return {};
        const Row& row = rows_[static_cast<size_t>(line - first_)];
        return std::span<const Cell>(row.cells.data(), row.size);
    }
    // False when no request since the line's last clear had a background other than 0, so that
    // nothing past the text needs showing (most lines: the renderers skip looking for it).
    bool mayShowBackground(long line) const {
        return line >= first_ && line - first_ < static_cast<long>(count_) &&
               rows_[static_cast<size_t>(line - first_)].background;
    }

private:
    // cells only grows, so that paging writes into storage it has already; size cells are held.
    // The plug-in lays a line's default colour over the whole line and then, as often as not,
    // the line's outermost region in the same colour over it again: while the cells before
    // `uniform` all hold `uniformValue`, a request of that value inside them changes nothing.
    struct Row {
        std::vector<Cell> cells;
        uint32_t size = 0;  // columns are below kPaintableColumns
        uint32_t uniform = 0;
        Cell uniformValue = 0;
        bool background = false;
    };
    long first_ = 0;
    size_t count_ = 0;
    std::vector<Row> rows_;
};

}  // namespace kestrel

#endif
