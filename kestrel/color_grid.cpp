// The per-column colours held for a window's lines (see color_grid.h).
#include "kestrel/color_grid.h"

#include <algorithm>
#include <cstring>

namespace kestrel {
namespace {

// std::fill of 16-bit cells goes one cell at a time at our optimisation level; runs are often a
// whole line long, so eight cells go in each step, four in a store.
void fillCells(Cell* from, Cell* to, Cell value) {
    const uint64_t four = value * 0x0001000100010001ull;
    for (; to - from >= 8; from += 8) {
        std::memcpy(from, &four, sizeof four);
        std::memcpy(from + 4, &four, sizeof four);
    }
    for (; from < to; ++from) *from = value;
}

}  // namespace

void ColorGrid::reset(long firstLine, size_t count) {
    first_ = firstLine;
    count_ = count;
    if (rows_.size() < count) rows_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        rows_[i].size = 0;
        rows_[i].background = false;
    }
    // Rows a taller window used once and this one does not need give their memory back.
    for (size_t i = count; i < rows_.size(); ++i) std::vector<Cell>().swap(rows_[i].cells);
}

void ColorGrid::paint(long line, long startColumn, long endColumn, uint8_t attribute, size_t limit,
                      size_t textLength) {
    if (line < first_ || line - first_ >= static_cast<long>(count_)) return;
    Row& row = rows_[static_cast<size_t>(line - first_)];
    std::vector<Cell>& cells = row.cells;
    if (startColumn == -1) {
        // Keep the storage: the plug-in clears a line right before it paints it again.
        row.size = 0;
        row.background = false;
        return;
    }
    startColumn = std::max(startColumn, 0L);
    if ((attribute >> 4) == 0) limit = std::min(limit, textLength);
    limit = std::min(limit, static_cast<size_t>(kPaintableColumns));
    if (endColumn < startColumn || static_cast<size_t>(startColumn) >= limit) return;
    const size_t start = static_cast<size_t>(startColumn);
    const size_t end = std::min(static_cast<size_t>(endColumn), limit - 1) + 1;
    const Cell value = static_cast<Cell>(kPainted | attribute);
    if ((attribute >> 4) != 0) row.background = true;
    if (cells.size() < end) cells.resize(std::max(end, 2 * cells.size()));
    Cell* data = cells.data();
    if (row.size < start) fillCells(data + row.size, data + start, Cell{0});
    fillCells(data + start, data + end, value);
    row.size = std::max(row.size, end);
}

}  // namespace kestrel
