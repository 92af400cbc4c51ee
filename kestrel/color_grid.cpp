// The per-column colours held for an editor's lines (see color_grid.h).
#include "kestrel/color_grid.h"

#include <algorithm>

namespace kestrel {

void ColorGrid::reset(size_t lineCount) {
    lines_.clear();
    spare_.clear();
    lines_.resize(lineCount);
}

void ColorGrid::paint(long line, long startColumn, long endColumn, uint8_t attribute, size_t limit) {
    if (line < 0 || static_cast<size_t>(line) >= lines_.size()) return;
    if (startColumn == -1) {
        clear(line);
        return;
    }
    startColumn = std::max(startColumn, 0L);
    if (endColumn < startColumn || static_cast<size_t>(startColumn) >= limit) return;
    size_t last = std::min(static_cast<size_t>(endColumn), limit - 1);
    std::vector<Cell>& cells = lines_[static_cast<size_t>(line)];
    if (cells.capacity() == 0 && !spare_.empty()) {
        cells = std::move(spare_.back());
        spare_.pop_back();
    }
    // A line's first paint sizes it for everything it may hold, in one zero fill.
    if (cells.empty()) cells.assign(limit, Cell{0});
    if (cells.size() <= last) cells.resize(last + 1, Cell{0});
    std::fill(cells.begin() + startColumn, cells.begin() + static_cast<long>(last) + 1,
              static_cast<Cell>(kPainted | attribute));
}

void ColorGrid::clear(long line) {
    if (line < 0 || static_cast<size_t>(line) >= lines_.size()) return;
    // Keep the storage: the plug-in clears a line right before it paints it again.
    std::vector<Cell>& cells = lines_[static_cast<size_t>(line)];
    std::fill(cells.begin(), cells.end(), Cell{0});
}

void ColorGrid::release(size_t line) {
    if (line >= lines_.size()) return;
    std::vector<Cell>& cells = lines_[line];
    constexpr size_t kMaxSpare = 256;
    if (cells.capacity() > 0 && spare_.size() < kMaxSpare) {
        cells.clear();
        spare_.push_back(std::move(cells));
    }
    std::vector<Cell>().swap(cells);
}

}  // namespace kestrel
