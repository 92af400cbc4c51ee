// The parser never talks to the host: it leaves what it found as coloured column ranges, one list
// per line, for a fixed run of lines starting at the window's top. The shell paints from here.
#pragma once

#include <cstdint>

namespace prismel {

// One coloured column range of a line.
struct Region {
  int32_t color;  // low half foreground, high half background; 0xFFFF halves inherited at paint
  int start;      // first column
  int end;        // column after the last one in the low 15 bits; bit 15 = runs on into next line
  Region* next;   // next region of the same line
};

// Bit 15 of Region::end: the region continues on the next line.
constexpr int RegionContinues = 0x8000;
// The column part of Region::end.
constexpr int RegionEndMask = 0x7FFF;

// Per-line region lists for lines firstLine .. firstLine + lineCount - 1. Lists keep insertion
// order, so a later region shows over an earlier one when painted.
class RegionTable {
 public:
  struct Slot {
    Region* first;
    Region* last;
  };

  int firstLine;  // the line of slot 0
  int lineCount;  // number of slots
  Slot* slots;    // lineCount slots

  // A table of lineCount (at least 0) empty slots whose slot 0 is firstLine.
  RegionTable(int lineCount, int firstLine);
  // Frees the regions of every slot, then the slots.
  ~RegionTable();
  RegionTable(const RegionTable&) = delete;
  RegionTable& operator=(const RegionTable&) = delete;

  // Moves the table to a new first line; slots keep their lists until their lines are cleared.
  void setFirstLine(int line);
  // 1 when line lies in the table and a region was appended to its list; 0 (nothing stored)
  // otherwise.
  int addRegion(int line, int start, int end, int32_t color);
  // 1 when line lies in the table and its list was emptied; 0 otherwise.
  int clearLine(int line);
  // First region of slot i (0 .. lineCount - 1), or null; follow Region::next for the rest.
  const Region* regions(int slot) const;

 private:
  // Freed regions are kept for reuse: a refresh clears and refills the same lines, so after the
  // first few refreshes painting allocates nothing.
  Region* spare;
  struct Block;
  Block* blocks;
  Region* newRegion();
};

}  // namespace prismel
