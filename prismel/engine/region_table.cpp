// Region lists per window line, with the regions of cleared lines kept for reuse.
#include "prismel/engine/region_table.h"

#include <new>

namespace prismel {

// Regions are carved from blocks of this many; blocks live until the table is destroyed.
struct RegionTable::Block {
  static constexpr int Size = 256;
  Region regions[Size];
  Block* next;
};

// A negative count gives an empty table. So does a failed slot allocation: with lineCount 0, the
// range checks below refuse each line and slots is never read.
RegionTable::RegionTable(int count, int first)
    : firstLine(first),
      lineCount(count < 0 ? 0 : count),
      slots(nullptr),
      spare(nullptr),
      blocks(nullptr) {
  if (lineCount > 0) {
    slots = new (std::nothrow) Slot[lineCount];
    if (!slots) {
      lineCount = 0;
      return;
    }
    for (int i = 0; i < lineCount; ++i) slots[i] = Slot{nullptr, nullptr};
  }
}

RegionTable::~RegionTable() {
  delete[] slots;
  while (blocks) {
    Block* next = blocks->next;
    delete blocks;
    blocks = next;
  }
}

void RegionTable::setFirstLine(int line) { firstLine = line; }

Region* RegionTable::newRegion() {
  if (!spare) {
    Block* block = new (std::nothrow) Block;
    if (!block) return nullptr;
    block->next = blocks;
    blocks = block;
    for (int i = 0; i < Block::Size; ++i) {
      block->regions[i].next = spare;
      spare = &block->regions[i];
    }
  }
  Region* region = spare;
  spare = region->next;
  return region;
}

int RegionTable::addRegion(int line, int start, int end, int32_t color) {
  // Unsigned compare: also refuses lines whose distance from firstLine overflows.
  const unsigned slot = static_cast<unsigned>(line) - static_cast<unsigned>(firstLine);
  if (slot >= static_cast<unsigned>(lineCount)) return 0;
  Region* region = newRegion();
  if (!region) return 0;
  region->color = color;
  region->start = start;
  region->end = end;
  // A region from the spare list still links to the next spare one; left in place, that link would
  // run this line's list into the spares.
  region->next = nullptr;
  Slot& s = slots[slot];
  if (s.last)
    s.last->next = region;
  else
    s.first = region;
  s.last = region;
  return 1;
}

int RegionTable::clearLine(int line) {
  const unsigned slot = static_cast<unsigned>(line) - static_cast<unsigned>(firstLine);
  if (slot >= static_cast<unsigned>(lineCount)) return 0;
  Slot& s = slots[slot];
  if (s.first) {
    // Splices the whole list onto the spares in one step, without walking it.
    s.last->next = spare;
    spare = s.first;
  }
  s.first = s.last = nullptr;
  return 1;
}

// Takes a slot index, not a line number; null also means an empty slot.
const Region* RegionTable::regions(int slot) const {
  if (slot < 0 || slot >= lineCount) return nullptr;
  return slots[slot].first;
}

}  // namespace prismel
