// The counts of what a run did, and the closing summary that shows them.
#pragma once

#include <cstdint>

namespace applier {

struct ApplyTotals {
    uint16_t directoriesAdded;
    uint16_t directoriesDeleted;
    uint16_t filesAdded;
    uint16_t filesDeleted;
    uint16_t filesUpdated;
    uint16_t filesUpToDate;
};

extern ApplyTotals applyTotals;

void ResetApplyTotals();
// Raises a counter, holding it at 65535.
void CountOne(uint16_t *counter);
// "Update Complete!", the six counts and the failure list.
void PrintSummary();

}  // namespace applier
