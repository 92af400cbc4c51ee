// Region lists per window line: the range of lines a table accepts, insertion order, and lists
// that outlive a move of the first line until their line is cleared.
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "prismel/engine/region_table.h"

using enginetest::regionList;
using prismel::RegionTable;

namespace {

TEST(RegionTable, AcceptsOnlyItsLines) {
  RegionTable table(100, 500);
  struct Case {
    int line, stored;
  } cases[] = {{499, 0}, {500, 1}, {599, 1}, {600, 0}, {-1, 0}, {-2147483647 - 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(table.addRegion(c.line, 1, 2, 3), c.stored) << c.line;
    EXPECT_EQ(table.clearLine(c.line), c.stored) << c.line;
  }
  EXPECT_EQ(table.regions(-1), nullptr);
  EXPECT_EQ(table.regions(100), nullptr);
}

TEST(RegionTable, KeepsInsertionOrderAndEmptyRegions) {
  RegionTable table(3, 0);
  EXPECT_EQ(table.addRegion(1, 0, 10, 7), 1);
  EXPECT_EQ(table.addRegion(1, 4, 4, 2), 1);
  EXPECT_EQ(table.addRegion(1, 2, 3 | prismel::RegionContinues, 5), 1);
  EXPECT_EQ(regionList(table, 1), "0-10:7 4-4:2 2-3+:5");
  EXPECT_EQ(regionList(table, 0), "");
  EXPECT_EQ(table.clearLine(1), 1);
  EXPECT_EQ(regionList(table, 1), "");
  // Cleared regions are reused; the list starts afresh.
  for (int i = 0; i < 600; ++i) EXPECT_EQ(table.addRegion(i % 3, i, i + 1, i), 1);
  EXPECT_EQ(table.regions(0)->start, 0);
  EXPECT_EQ(table.regions(2)->start, 2);
}

TEST(RegionTable, SlotsKeepTheirListsWhenTheFirstLineMoves) {
  RegionTable table(100, 0);
  for (int line = 0; line < 100; ++line) table.addRegion(line, line, line + 1, 1);
  table.setFirstLine(500);
  // Slot 0 still holds what line 0 had, now read as line 500's, until it is cleared.
  EXPECT_EQ(regionList(table, 500), "0-1:1");
  table.clearLine(500);
  EXPECT_EQ(regionList(table, 500), "");
  EXPECT_EQ(regionList(table, 501), "1-2:1");
}

TEST(RegionTable, ZeroSlots) {
  RegionTable table(0, 0);
  EXPECT_EQ(table.addRegion(0, 0, 1, 1), 0);
  EXPECT_EQ(table.regions(0), nullptr);
}

}  // namespace
