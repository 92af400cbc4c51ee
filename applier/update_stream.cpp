// Bounds-checked reading of the update file over the decoding reader.
#include "applier/update_stream.h"

#include "lh5/decoding_reader.h"

namespace applier {
namespace {

using lh5::DecodingReader;

// The update file, read through the OS layer as the decoder asks for its compressed bytes.
class UpdateFileSource final : public lh5::ByteSource {
public:
    void Use(FileHandle file) { file_ = file; }
    int Read(uint8_t *bytes, uint32_t size) override {
        uint32_t got = 0;
        // A short read counts as a failure even when the OS call itself succeeds.
        return Os().Read(file_, bytes, size, &got) && got == size;
    }

private:
    FileHandle file_ = kNoFile;
};

UpdateFileSource updateFile;

// Shared by every function here, so one stream is open at a time. Once set, it is cleared only by
// OpenUpdateStream.
int damaged = 0;
uint32_t recordEnd = 0;  // nextRecordOffset of the record being processed

// Folds the decoder's own damage state into the sticky flag. Callers run it again after a read,
// before they use the bytes or report success.
int Check() {
    if (DecodingReader::Damaged()) damaged = 1;
    return !damaged;
}

// Subtracts instead of adding so that a huge n cannot wrap around: with 502 bytes consumed and a
// limit of 600, n may be at most 98. The first test keeps limit - at from underflowing.
int Fits(uint32_t n, uint32_t limit) {
    uint32_t at = DecodingReader::Consumed();
    return at <= limit && n <= limit - at;
}

}  // namespace

int OpenUpdateStream(FileHandle file, UpdateFileHeader *header) {
    damaged = 0;
    recordEnd = 0;
    updateFile.Use(file);
    if (!DecodingReader::ResetFromSource(updateFile)) damaged = 1;
    if (!Check() || !Fits(kHeaderSize, DecodingReader::UncompressedSize())) {
        damaged = 1;
        return 0;
    }
    uint8_t bytes[kHeaderSize];
    DecodingReader::ReadBytes(kHeaderSize, bytes);
    if (!Check()) return 0;
    ParseHeader(bytes, header);
    // Leaves no record data to take until ReadUpdateRecord sets a real bound.
    recordEnd = DecodingReader::Consumed();
    return 1;
}

int ReadUpdateRecord(UpdateRecord *record) {
    if (!Check()) return 0;
    if (!Fits(kRecordSize, DecodingReader::UncompressedSize())) {
        damaged = 1;
        return 0;
    }
    uint8_t bytes[kRecordSize];
    DecodingReader::ReadBytes(kRecordSize, bytes);
    if (!Check()) return 0;
    ParseRecord(bytes, record);
    // The offset counts decompressed bytes from the start of the stream. The first record ends at
    // 97 + 405 = 502, so 502 means it carries no data and 501 is damage.
    if (record->nextRecordOffset < DecodingReader::Consumed() ||
        record->nextRecordOffset > DecodingReader::UncompressedSize()) {
        damaged = 1;
        return 0;
    }
    recordEnd = record->nextRecordOffset;
    return 1;
}

int FinishUpdateRecord() {
    if (!Check()) return 0;
    if (DecodingReader::Consumed() > recordEnd) {
        damaged = 1;
        return 0;
    }
    DecodingReader::SkipTo(recordEnd);
    return Check();
}

uint32_t RecordBytesLeft() {
    uint32_t at = DecodingReader::Consumed();
    return at < recordEnd ? recordEnd - at : 0;
}

int TakeRecordBytes(uint8_t *destination, uint32_t n) {
    if (!Check()) return 0;
    if (!Fits(n, recordEnd)) {
        damaged = 1;
        return 0;
    }
    DecodingReader::ReadBytes(n, destination);
    return Check();
}

int SkipRecordBytes(uint32_t n) {
    if (!Check()) return 0;
    if (!Fits(n, recordEnd)) {
        damaged = 1;
        return 0;
    }
    DecodingReader::SkipTo(DecodingReader::Consumed() + n);
    return Check();
}

int ReadPatchCommand(uint8_t *kind, uint16_t *length, int *end) {
    uint8_t first, wide[2];
    PatchCommand command;
    if (!TakeRecordBytes(&first, 1)) return 0;
    // A nonzero result means the length follows in two more bytes, which must also lie within the
    // record. The outputs are written only on success.
    if (BeginPatchCommand(first, &command)) {
        if (!TakeRecordBytes(wide, 2)) return 0;
        FinishPatchCommand(wide, &command);
    }
    *kind = command.kind;
    *length = command.length;
    *end = command.end;
    return 1;
}

void MarkStreamDamaged() { damaged = 1; }

}  // namespace applier
