// The update file as the engine reads it: header, records and patch commands taken from the
// decoding reader, with the checks that keep a damaged file from steering the engine. Once any
// check fails the stream counts as damaged for the rest of the run: every read fails, and the
// driver stops with the damaged-update-file message before anything more is touched.
//
// A stream is damaged when it ends before a header or a record is complete, when a record's
// nextRecordOffset lies before the end of the record or past the end of the stream, when an
// operation reads past its record's data, or when the decoder finds its data undecodable.
#pragma once

#include <cstdint>

#include "applier/platform/os_layer.h"
#include "applier/update_format.h"

namespace applier {

// Starts the decoding reader at the file's current position and reads the header.
int OpenUpdateStream(FileHandle file, UpdateFileHeader *header);

// Reads the next record and sets the bound of its data.
int ReadUpdateRecord(UpdateRecord *record);

// Moves to the record's nextRecordOffset; damage when the operation already read past it.
int FinishUpdateRecord();

// Takes n bytes of the current record's data into destination.
int TakeRecordBytes(uint8_t *destination, uint32_t n);

// Passes over n bytes of the current record's data.
int SkipRecordBytes(uint32_t n);

// Bytes of the current record's data not yet read.
uint32_t RecordBytesLeft();

// Reads one patch command. *end is 1 at the end marker.
int ReadPatchCommand(uint8_t *kind, uint16_t *length, int *end);

// Marks the stream damaged (an operation found its data inconsistent, e.g. a patch that reads
// past the old file).
void MarkStreamDamaged();

}  // namespace applier
