// The operations of an update file and the pass that carries them out in file order: patch a file
// (built in a temporary file beside it and swapped in only when its checksum is right), add (the
// same way), delete, create and delete directories. No operation stops the pass; each reports on
// the console and either raises a count or adds to the failure list. Only a damaged update file
// stops it.
#pragma once

#include <cstdint>

#include "applier/platform/os_layer.h"
#include "applier/update_format.h"

namespace applier {

// Carries out all records. Returns 0 when the update file turned out damaged; the operation in
// progress then leaves nothing of its own behind.
int ApplyPass(uint16_t flags, uint16_t recordCount);

// Creates the first free temporary file "_UPDTEMP.AAA", "_UPDTEMP.AAB", ... "_UPDTEMP.ZZZ" in the
// directory (a host path, "" for the top); its path stays in TempFileName(). Never opens an
// existing file. Returns 0 when no name is free or the file cannot be created. Names equal to
// `avoid` or `avoidToo` (the backup and new paths an update is about to use) are passed over.
int CreateTempFile(const char *directory, FileHandle *file, const char *avoid,
                   const char *avoidToo);
const char *TempFileName();

// Gives the open output file the record's last-write date and time.
int SetWriteTime(FileHandle file, const UpdateRecord &record);

}  // namespace applier
