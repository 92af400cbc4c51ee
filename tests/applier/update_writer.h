// A small writer of update files for the tests: the decompressed layout (header, records, patch
// commands) written byte by byte from the published offsets, then packed with the lh5 encoder and
// framed. It is kept apart from the engine's own format code on purpose, so that a wrong offset on
// either side shows up as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace applier_test {

// The content checksum, written out plainly.
uint16_t Checksum(const std::string &content);

// Patch commands; lengths of 64 or more (or every length after Long()) take the long form.
class Patch {
public:
    Patch &Skip(uint32_t n) { return Command(0x00, n); }
    Patch &Copy(uint32_t n) { return Command(0x40, n); }
    Patch &Insert(const std::string &bytes) { Command(0x80, bytes.size()); return Bytes(bytes); }
    Patch &Replace(const std::string &bytes) { Command(0xC0, bytes.size()); return Bytes(bytes); }
    Patch &End() { return Bytes(std::string(3, '\0')); }
    Patch &Long() { long_ = true; return *this; }
    Patch &Bytes(const std::string &raw) { bytes_ += raw; return *this; }
    const std::string &Data() const { return bytes_; }

private:
    Patch &Command(uint8_t kind, size_t length);
    std::string bytes_;
    bool long_ = false;
};

struct Record {
    uint8_t opType = 0;
    std::string oldName, backupName, newName;
    uint16_t oldChecksum = 0, newChecksum = 0;
    uint32_t newSize = 0;
    uint16_t writeTime = 0, writeDate = 0;
    std::string data;
    // nextRecordOffset as the writer computes it, moved by this much, or set outright.
    int64_t nextOffsetShift = 0;
    std::optional<uint32_t> nextOffset;
};

Record UpdateRecord(const std::string &oldName, const std::string &backupName,
                    const std::string &newName, const std::string &oldContent,
                    const std::string &newContent, const Patch &patch);
Record AddRecord(const std::string &newName, const std::string &content);
Record DeleteRecord(const std::string &oldName);
Record AddDirectoryRecord(const std::string &newName);
Record DeleteDirectoryRecord(const std::string &oldName);

struct Update {
    uint16_t flags = 0;
    std::string title;
    std::string password;  // as typed; stored rotated
    std::vector<Record> records;
    std::optional<uint16_t> recordCount;  // defaults to records.size()

    // The decompressed stream.
    std::string Layout() const;
};

// Compresses a decompressed stream with the lh5 encoder and puts the 8-byte framing in front.
std::string Frame(const std::string &layout);

}  // namespace applier_test
