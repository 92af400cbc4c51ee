// The summary at the end of a run.
#include "applier/apply_totals.h"

#include "applier/console.h"
#include "applier/failure_list.h"

namespace applier {

// Shared by the whole process, so Run() clears it first; a second run would otherwise add to the
// old counts.
ApplyTotals applyTotals;

void ResetApplyTotals() { applyTotals = ApplyTotals{}; }

void CountOne(uint16_t *counter) {
    // At 65535 one more step would wrap to 0, and the summary would show far too few.
    if (*counter < 0xFFFF) ++*counter;
}

void PrintSummary() {
    PrintMessage(MsgUpdateComplete);
    PrintMessage(MsgDirectoriesAdded);
    // Zero-padded to eight digits: 7 prints as 00000007.
    PrintCount(applyTotals.directoriesAdded);
    PrintMessage(MsgDirectoriesDeleted);
    PrintCount(applyTotals.directoriesDeleted);
    PrintMessage(MsgFilesAdded);
    PrintCount(applyTotals.filesAdded);
    PrintMessage(MsgFilesDeleted);
    PrintCount(applyTotals.filesDeleted);
    PrintMessage(MsgFilesUpdated);
    PrintCount(applyTotals.filesUpdated);
    PrintMessage(MsgFilesUpToDate);
    PrintCount(applyTotals.filesUpToDate);
    PrintFailureList();
}

}  // namespace applier
