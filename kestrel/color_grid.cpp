// The per-column colours held for a window's lines (see color_grid.h).
#include "kestrel/color_grid.h"

#include <algorithm>
#include <cstring>

namespace kestrel {
namespace {

// std::fill of 16-bit cells goes one cell at a time at our optimisation level. Runs are a
// whole line long (the default colour) or a token's few columns, so a run of four or more goes
// eight cells to a step, four to a store, its last store overlapping the one before; shorter
// ones cell by cell.
void fillCells(Cell* from, Cell* to, Cell value) {
    if (to - from < 4) {
        for (; from < to; ++from) *from = value;
        return;
    }
    const uint64_t four = value * 0x0001000100010001ull;
    for (; to - from > 8; from += 8) {
        std::memcpy(from, &four, sizeof four);
        std::memcpy(from + 4, &four, sizeof four);
    }
    if (to - from > 4) std::memcpy(from, &four, sizeof four);
    std::memcpy(to - 4, &four, sizeof four);
}

// A row's first storage: most lines are shorter, so a row grows once or never (4,096 rows of a
// tall page take 1 MB at this size).
constexpr size_t kFirstRowCells = 128;

}  // namespace

void ColorGrid::reset(long firstLine, size_t count) {
    first_ = firstLine;
    count_ = count;
    if (rows_.size() < count) rows_.resize(count);
    for (size_t i = 0; i < count; ++i) clear(static_cast<long>(i));
    // Rows a taller window used once and this one does not need give their memory back.
    for (size_t i = count; i < rows_.size(); ++i) std::vector<Cell>().swap(rows_[i].cells);
}

void ColorGrid::paint(long row, long startColumn, long endColumn, uint8_t attribute, size_t limit) {
    Row& r = rows_[static_cast<size_t>(row)];
    startColumn = std::max(startColumn, 0L);
    limit = std::min(limit, static_cast<size_t>(kPaintableColumns));
    if (endColumn < startColumn || static_cast<size_t>(startColumn) >= limit) return;
    const size_t start = static_cast<size_t>(startColumn);
    const size_t end = std::min(static_cast<size_t>(endColumn), limit - 1) + 1;
    const auto value = static_cast<Cell>(kPainted | attribute);
    if (value == r.uniformValue && end <= r.uniform) return;
    if ((attribute >> 4) != 0) r.background = true;
    if (r.cells.size() < end) r.cells.resize(std::max({end, 2 * r.cells.size(), kFirstRowCells}));
    Cell* data = r.cells.data();
    if (r.size < start) fillCells(data + r.size, data + start, Cell{0});
    fillCells(data + start, data + end, value);
    if (start == 0 && r.size <= end) {
        // Every cell held is this value now.
        r.uniform = static_cast<uint32_t>(end);
        r.uniformValue = value;
    } else if (value != r.uniformValue) {
        r.uniform = std::min(r.uniform, static_cast<uint32_t>(start));
    }
    r.size = std::max(r.size, static_cast<uint32_t>(end));
}

}  // namespace kestrel
