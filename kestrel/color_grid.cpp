// The per-column colours held for a window's lines (see color_grid.h).
#include "kestrel/color_grid.h"

#include <algorithm>

namespace kestrel {

void ColorGrid::reset(long firstLine, size_t count) {
    first_ = firstLine;
    count_ = count;
    if (rows_.size() < count) rows_.resize(count);
    for (size_t i = 0; i < count; ++i) rows_[i].clear();
    // Rows a taller window used once and this one does not need give their memory back.
    for (size_t i = count; i < rows_.size(); ++i) std::vector<Cell>().swap(rows_[i]);
}

void ColorGrid::paint(long line, long startColumn, long endColumn, uint8_t attribute, size_t limit) {
    if (line < first_ || line - first_ >= static_cast<long>(count_)) return;
    std::vector<Cell>& cells = rows_[static_cast<size_t>(line - first_)];
    if (startColumn == -1) {
        // Keep the storage: the plug-in clears a line right before it paints it again.
        std::fill(cells.begin(), cells.end(), Cell{0});
        return;
    }
    startColumn = std::max(startColumn, 0L);
    limit = std::min(limit, static_cast<size_t>(kPaintableColumns));
    if (endColumn < startColumn || static_cast<size_t>(startColumn) >= limit) return;
    size_t last = std::min(static_cast<size_t>(endColumn), limit - 1);
    if (cells.size() <= last) cells.resize(last + 1, Cell{0});
    std::fill(cells.begin() + startColumn, cells.begin() + static_cast<long>(last) + 1,
              static_cast<Cell>(kPainted | attribute));
}

}  // namespace kestrel
