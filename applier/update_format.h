// The layout of an update file once decompressed: the 97-byte header, the 405-byte records that
// each precede their data (the patch commands are in patch_command.h) and the content checksum
// that ties a patch to the file versions it joins. Pure data and arithmetic, free of any reader or
// driver state, so that whatever writes update files uses the very same definitions as the engine
// that reads them.
#pragma once

#include <cstdint>

#include "applier/patch_command.h"  // the patch command encoding

namespace applier {

constexpr uint32_t kHeaderSize = 97;
constexpr uint32_t kRecordSize = 405;

// Header fields: offsets and widths.
constexpr uint32_t kHeaderRecordCountAt = 0;  // u16
constexpr uint32_t kHeaderFlagsAt = 3;        // u16
constexpr uint32_t kHeaderTitleAt = 5;
constexpr uint32_t kTitleField = 67;
constexpr uint32_t kHeaderPasswordAt = 72;
constexpr uint32_t kPasswordField = 25;  // at most 24 characters and a NUL

// Record fields: offsets.
constexpr uint32_t kRecordOpTypeAt = 0;
constexpr uint32_t kRecordOldNameAt = 1;
constexpr uint32_t kRecordBackupNameAt = 129;
constexpr uint32_t kRecordNewNameAt = 257;
constexpr uint32_t kNameField = 128;  // at most 127 characters and a NUL
constexpr uint32_t kRecordOldChecksumAt = 385;
constexpr uint32_t kRecordNewChecksumAt = 387;
constexpr uint32_t kRecordNewSizeAt = 393;
constexpr uint32_t kRecordWriteTimeAt = 397;
constexpr uint32_t kRecordWriteDateAt = 399;
constexpr uint32_t kRecordNextRecordAt = 401;

enum HeaderFlags : uint16_t {
    ShowTitle = 0x01,
    AskPassword = 0x02,
    DeleteBackup = 0x04,
    VerifyFirst = 0x08,
    SearchSubdirectories = 0x10,
};

enum OpType : uint8_t {
    OpUpdate = 1,
    OpAdd = 2,
    OpDelete = 3,
    OpAddDirectory = 4,
    OpDeleteDirectory = 6,
};

// Password characters are stored with their bits rotated left by this many positions.
constexpr unsigned kPasswordRotation = 3;

struct UpdateFileHeader {
    uint16_t recordCount;
    uint16_t flags;
    char title[kTitleField + 1];        // one spare NUL: a title without its own NUL still ends
    char password[kPasswordField + 1];  // stored form (rotated) until the driver decodes it
};

struct UpdateRecord {
    uint8_t opType;
    // One spare NUL each, so that a field filled to the brim still ends; the engine refuses
    // names of more than 127 characters (see tree_path.h).
    char oldName[kNameField + 1];
    char backupName[kNameField + 1];
    char newName[kNameField + 1];
    uint16_t oldChecksum;
    uint16_t newChecksum;
    uint32_t newSize;
    uint16_t writeTime;
    uint16_t writeDate;
    uint32_t nextRecordOffset;
};

// Fills the header from its 97 stored bytes.
void ParseHeader(const uint8_t *bytes, UpdateFileHeader *header);
// Writes the header's 97 bytes (reserved byte 0, fields NUL-padded).
void StoreHeader(const UpdateFileHeader &header, uint8_t *bytes);
// Fills the record from its 405 stored bytes.
void ParseRecord(const uint8_t *bytes, UpdateRecord *record);
// Writes the record's 405 bytes (reserved bytes 0, names NUL-padded, cut to 127 characters).
void StoreRecord(const UpdateRecord &record, uint8_t *bytes);

inline uint8_t EncodePasswordByte(uint8_t c) {
    return static_cast<uint8_t>((c << kPasswordRotation) | (c >> (8 - kPasswordRotation)));
}
inline uint8_t DecodePasswordByte(uint8_t c) {
    return static_cast<uint8_t>((c >> kPasswordRotation) | (c << (8 - kPasswordRotation)));
}

// ContentChecksum: s = (s * 17 + b) mod 65536 over the content, from 0.
inline uint16_t ChecksumStep(uint16_t s, uint8_t b) { return static_cast<uint16_t>(s * 17u + b); }
// Continues the checksum s over n bytes.
uint16_t ContentChecksum(uint16_t s, const uint8_t *bytes, uint32_t n);

inline uint16_t LoadU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void StoreU16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace applier
