// The patch commands of an OpUpdate record's data. Each command starts with one byte: its top two
// bits are the kind, its low six bits a length of 1..63, or 0 when a u16 length (little-endian)
// follows; a u16 of 0 ends the patch (written as the three bytes 00 00 00). Insert and Replace
// carry `length` bytes of new data right after the command. mkupdate writes, lists and checks
// patches with these definitions, and APPLIER reads them with the same ones.
#pragma once

#include <cstdint>

namespace applier {

enum PatchKind : uint8_t {
    PatchSkip = 0x00,     // pass over old bytes
    PatchCopy = 0x40,     // copy old bytes to the output
    PatchInsert = 0x80,   // new bytes to the output
    PatchReplace = 0xC0,  // new bytes to the output, passing over as many old bytes
};

constexpr uint8_t kPatchKindMask = 0xC0;
constexpr uint8_t kPatchShortMask = 0x3F;
constexpr uint32_t kPatchMaxShortLength = 63;
constexpr uint32_t kPatchMaxLength = 65535;
constexpr uint32_t kPatchEndSize = 3;

inline uint8_t PatchKindOf(uint8_t command) { return command & kPatchKindMask; }
inline uint8_t PatchShortLength(uint8_t command) { return command & kPatchShortMask; }
// Insert and Replace carry new bytes; every kind but Insert moves through the old file.
inline int PatchCarriesData(uint8_t kind) { return (kind & PatchInsert) != 0; }
inline int PatchReadsOld(uint8_t kind) { return kind != PatchInsert; }
// The four kinds numbered 0 to 3 (the kind sits in the top two bits), for tables by kind.
constexpr int kPatchKinds = 4;
constexpr int PatchKindIndex(uint8_t kind) { return kind >> 6; }

// One decoded command: kind and length, or the end of the patch.
struct PatchCommand {
    uint8_t kind;
    uint16_t length;
    int end;
};

// Decodes the first byte; returns 1 when a u16 length follows (then call FinishPatchCommand).
inline int BeginPatchCommand(uint8_t first, PatchCommand *command) {
    command->kind = PatchKindOf(first);
    command->length = PatchShortLength(first);
    command->end = 0;
    return command->length == 0;
}
inline void FinishPatchCommand(const uint8_t wide[2], PatchCommand *command) {
    command->length = static_cast<uint16_t>(wide[0] | (wide[1] << 8));
    command->end = command->length == 0;
}

// Bytes of a command's own encoding (the data of Insert and Replace not counted), length 1..65535.
inline uint32_t PatchCommandSize(uint32_t length) { return length <= kPatchMaxShortLength ? 1 : 3; }

// Writes a command of length 1..65535; returns the bytes written (1 or 3).
inline uint32_t StorePatchCommand(uint8_t *p, uint8_t kind, uint32_t length) {
    if (length <= kPatchMaxShortLength) {
        p[0] = static_cast<uint8_t>(kind | length);
        return 1;
    }
    p[0] = kind;
    p[1] = static_cast<uint8_t>(length);
    p[2] = static_cast<uint8_t>(length >> 8);
    return 3;
}
inline void StorePatchEnd(uint8_t *p) { p[0] = p[1] = p[2] = 0; }

}  // namespace applier
