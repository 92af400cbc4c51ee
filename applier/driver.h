// APPLIER's run from start to end: command line, message table, banner, header, title, password,
// the optional verification pass, the apply pass and the summary.
#pragma once

namespace applier {

// Exit statuses of a run.
constexpr int kStatusDone = 0;
constexpr int kStatusAborted = -2;     // no update file, or the wrong password
constexpr int kStatusFailed = -3;      // verification failed, or the update file is damaged
constexpr int kStatusSomeFailed = -4;  // the apply pass ran, and at least one operation failed

// Runs once over the active OS layer and returns the exit status. Every piece of static state is
// set afresh at the start, so a test may run it again.
int Run();

}  // namespace applier
