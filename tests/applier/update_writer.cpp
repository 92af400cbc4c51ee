// The test writer of update files.
#include "update_writer.h"

#include "applier/update_format.h"
#include "lh5/encoder.h"

namespace applier_test {
namespace {

// Builds the bytes of an update file. The record helpers fill a Record, Layout writes the header
// and every record at fixed offsets into zero-filled space, and Frame packs the result behind two
// sizes. The Put helpers overwrite bytes that must already exist, so Layout makes room before it
// calls them. Integers go low byte first: 0x1234 is stored as 34 12.
void PutU16(std::string &out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Replaces as many bytes as it writes, so the string keeps its size and later offsets hold.
// Shorter text leaves the zeros behind it; text of the full width or more is cut and gets no
// terminator.
void PutText(std::string &out, size_t at, size_t width, const std::string &text) {
    out.replace(at, std::min(text.size(), width), text.substr(0, width));
}

}  // namespace

uint16_t Checksum(const std::string &content) {
    uint32_t s = 0;
    // The unsigned byte matters, as bytes above 127 would otherwise be added as negative where
    // char is signed. "ab" gives 97, then 97 * 17 + 98 = 1747; empty content gives 0.
    for (unsigned char b : content) s = (s * 17 + b) % 65536;
    return static_cast<uint16_t>(s);
}

Patch &Patch::Command(uint8_t kind, size_t length) {
    // The kind sits in the top two bits, which leaves six for a short length: an insert of 5 bytes
    // starts with 0x85. The long form keeps those six bits zero and adds two length bytes, so 300
    // becomes 2C 01.
    if (length < 64 && !long_) {
        bytes_ += static_cast<char>(kind | length);
    } else {
        bytes_ += static_cast<char>(kind);
        bytes_ += static_cast<char>(length & 0xFF);
        bytes_ += static_cast<char>((length >> 8) & 0xFF);
    }
    return *this;
}

Record UpdateRecord(const std::string &oldName, const std::string &backupName,
                    const std::string &newName, const std::string &oldContent,
                    const std::string &newContent, const Patch &patch) {
    Record r;
    r.opType = 1;
    r.oldName = oldName;
    r.backupName = backupName;
    r.newName = newName;
    // Both checksums come from the contents passed in, not from running the patch, so a test can
    // pair a patch with a result it does not produce.
    r.oldChecksum = Checksum(oldContent);
    r.newChecksum = Checksum(newContent);
    r.data = patch.Data();
    return r;
}

Record AddRecord(const std::string &newName, const std::string &content) {
    Record r;
    r.opType = 2;
    r.newName = newName;
    r.newChecksum = Checksum(content);
    r.newSize = static_cast<uint32_t>(content.size());
    r.data = content;
    return r;
}

Record DeleteRecord(const std::string &oldName) {
    Record r;
    r.opType = 3;
    r.oldName = oldName;
    return r;
}

Record AddDirectoryRecord(const std::string &newName) {
    Record r;
    r.opType = 4;
    r.newName = newName;
    return r;
}

Record DeleteDirectoryRecord(const std::string &oldName) {
    Record r;
    r.opType = 6;
    r.oldName = oldName;
    return r;
}

std::string Update::Layout() const {
    std::string out(97, '\0');
    PutU16(out, 0, recordCount ? *recordCount : static_cast<uint32_t>(records.size()));
    PutU16(out, 3, flags);
    PutText(out, 5, 67, title);
    std::string stored;
    for (unsigned char c : password) stored += static_cast<char>(applier::EncodePasswordByte(c));
    PutText(out, 72, 25, stored);
    for (const Record &r : records) {
        // Taken before the append, so it is the start of this record; the first one begins at 97,
        // right after the password field (72 + 25).
        size_t at = out.size();
        out.append(405, '\0');
        out[at] = static_cast<char>(r.opType);
        PutText(out, at + 1, 128, r.oldName);
        PutText(out, at + 129, 128, r.backupName);
        PutText(out, at + 257, 128, r.newName);
        PutU16(out, at + 385, r.oldChecksum);
        PutU16(out, at + 387, r.newChecksum);
        PutU32(out, at + 393, r.newSize);
        PutU16(out, at + 397, r.writeTime);
        PutU16(out, at + 399, r.writeDate);
        // Points just past this record's data: a first record with 10 data bytes gives 97 + 405 +
        // 10 = 512. The sum is signed so that a shift can also move it back. Neither the shift nor
        // an outright offset changes where the next record is really written.
        int64_t next = static_cast<int64_t>(at + 405 + r.data.size()) + r.nextOffsetShift;
        PutU32(out, at + 401, r.nextOffset ? *r.nextOffset : static_cast<uint32_t>(next));
        out += r.data;
    }
    return out;
}

std::string Frame(const std::string &layout) {
    std::vector<uint8_t> in(layout.begin(), layout.end());
    std::vector<uint8_t> packed = lh5::Encode(in);
    std::string out(8, '\0');
    // The packed size leaves out these 8 framing bytes; the unpacked size follows it.
    PutU32(out, 0, static_cast<uint32_t>(packed.size()));
    PutU32(out, 4, static_cast<uint32_t>(layout.size()));
    out.append(packed.begin(), packed.end());
    return out;
}

}  // namespace applier_test
