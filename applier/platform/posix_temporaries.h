// The run's own temporary files on this machine. A file the run creates under a temporary name
// carries a mark (an extended attribute) and an exclusive lock while it is written, so that a
// later run can tell a file that an earlier, killed run left (marked, and no run holds its lock)
// from anything else of that name. The names in use are remembered, so that SIGINT, SIGTERM or
// SIGHUP removes them before the run ends; the old content stays where it was.
#pragma once

namespace applier {

// Remembers the entry `name` of the directory descriptor (an O_PATH one, duplicated here) as a
// temporary name of the run; with file >= 0 also marks and locks that open file. Returns 0 when
// no slot is free (at most two names are in use at a time).
int HoldTemporaryEntry(int directory, const char *name, int file);
// Forgets the entry (it was renamed or deleted).
void ReleaseTemporaryEntry(int directory, const char *name);
// Takes the mark off an open file that is about to take its final name.
int UnmarkTemporaryFile(int file);
// Removes the entry when it is a regular file an earlier run marked and left. 1 when removed.
int RemoveStaleTemporaryEntry(int directory, const char *name);

}  // namespace applier
