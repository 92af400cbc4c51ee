// Reading and writing the fixed-size parts of an update file, and the content checksum.
#include "applier/update_format.h"

#include <cstring>

namespace applier {
namespace {

// Converts the header and records between their stored bytes and their structs, each field at a
// fixed offset, and computes the content checksum. Loading copies a text field at full width and
// puts a NUL behind it, while storing clears the whole block first and then fills in the fields.
// Nothing is validated here, and the caller's buffer must hold the full header or record.
void LoadText(const uint8_t *from, uint32_t width, char *to) {
    std::memcpy(to, from, width);
    to[width] = '\0';
}

// The last byte of the field stays NUL: a width of 25 keeps at most 24 characters and drops the
// rest.
void StoreText(const char *from, uint32_t width, uint8_t *to) {
    std::memset(to, 0, width);
    size_t length = strnlen(from, width - 1);
    std::memcpy(to, from, length);
}

}  // namespace

void ParseHeader(const uint8_t *bytes, UpdateFileHeader *header) {
    header->recordCount = LoadU16(bytes + kHeaderRecordCountAt);
    header->flags = LoadU16(bytes + kHeaderFlagsAt);
    LoadText(bytes + kHeaderTitleAt, kTitleField, header->title);
    LoadText(bytes + kHeaderPasswordAt, kPasswordField, header->password);
}

void StoreHeader(const UpdateFileHeader &header, uint8_t *bytes) {
    // Byte 2 belongs to no field, as the count takes bytes 0 and 1 and the flags start at 3; this
    // is what sets it to zero.
    std::memset(bytes, 0, kHeaderSize);
    StoreU16(bytes + kHeaderRecordCountAt, header.recordCount);
    StoreU16(bytes + kHeaderFlagsAt, header.flags);
    StoreText(header.title, kTitleField, bytes + kHeaderTitleAt);
    StoreText(header.password, kPasswordField, bytes + kHeaderPasswordAt);
}

void ParseRecord(const uint8_t *bytes, UpdateRecord *record) {
    record->opType = bytes[kRecordOpTypeAt];
    LoadText(bytes + kRecordOldNameAt, kNameField, record->oldName);
    LoadText(bytes + kRecordBackupNameAt, kNameField, record->backupName);
    LoadText(bytes + kRecordNewNameAt, kNameField, record->newName);
    record->oldChecksum = LoadU16(bytes + kRecordOldChecksumAt);
    record->newChecksum = LoadU16(bytes + kRecordNewChecksumAt);
    record->newSize = LoadU32(bytes + kRecordNewSizeAt);
    record->writeTime = LoadU16(bytes + kRecordWriteTimeAt);
    record->writeDate = LoadU16(bytes + kRecordWriteDateAt);
    record->nextRecordOffset = LoadU32(bytes + kRecordNextRecordAt);
}

void StoreRecord(const UpdateRecord &record, uint8_t *bytes) {
    // Bytes 389 to 392, between the new checksum and the new size, are written by no field below
    // and stay zero.
    std::memset(bytes, 0, kRecordSize);
    bytes[kRecordOpTypeAt] = record.opType;
    StoreText(record.oldName, kNameField, bytes + kRecordOldNameAt);
    StoreText(record.backupName, kNameField, bytes + kRecordBackupNameAt);
    StoreText(record.newName, kNameField, bytes + kRecordNewNameAt);
    StoreU16(bytes + kRecordOldChecksumAt, record.oldChecksum);
    StoreU16(bytes + kRecordNewChecksumAt, record.newChecksum);
    StoreU32(bytes + kRecordNewSizeAt, record.newSize);
    StoreU16(bytes + kRecordWriteTimeAt, record.writeTime);
    StoreU16(bytes + kRecordWriteDateAt, record.writeDate);
    StoreU32(bytes + kRecordNextRecordAt, record.nextRecordOffset);
}

// Passing the previous result as s lets content be fed in pieces of whatever size, with the same
// result as one call.
uint16_t ContentChecksum(uint16_t s, const uint8_t *bytes, uint32_t n) {
    // Four bytes at a time: s' = s*17^4 + b0*17^3 + b1*17^2 + b2*17 + b3 (mod 2^16), which
    // shortens the chain of dependent multiplies on large files.
    uint32_t v = s;
    // v may wrap at 2^32 without harm, since 2^16 divides 2^32 and only the low 16 bits are
    // returned.
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        v = v * 83521u + bytes[i] * 4913u + bytes[i + 1] * 289u + bytes[i + 2] * 17u + bytes[i + 3];
    // Takes the last zero to three bytes singly; from s = 0, bytes 1 and 2 give 1, then 1 * 17 + 2
    // = 19.
    for (; i < n; ++i) v = v * 17u + bytes[i];
    return static_cast<uint16_t>(v);
}

}  // namespace applier
