// Listing reads the update file through the decoding reader APPLIER reads with and APPLIER's
// record layout, so that what it accepts is what APPLIER can read.
#include "mkupdate/update_lister.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "applier/update_format.h"
#include "lh5/decoding_reader.h"
#include "lh5/file_source.h"
#include "mkupdate/cp437.h"
#include "mkupdate/dos_time.h"

namespace mkupdate {
namespace {

using lh5::DecodingReader;

std::string hex16(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%04x", v);
    return b;
}

// Unpacks a packed DOS date and time by shifts: time 0x6C2F gives 13 from the top five bits, 33
// from the middle six, and 15 * 2 = 30 seconds from the low five, so it prints 13:33:30. Fields
// are not range-checked, so a month of 0 or 15 prints as stored.
std::string stampText(uint16_t date, uint16_t time) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return b;
}

// The length is capped at the field size, so a name that fills the field without a NUL does not
// run into the next field.
std::string name(const char *field) {
    return cp437ToUtf8(std::string_view(field, strnlen(field, applier::kNameField)));
}

class Lister {
public:
    Lister(std::ostream &out, std::string &fault, UpdateVisitor *visitor)
        : out_(out), fault_(fault), visitor_(visitor) {}

    bool run(const std::filesystem::path &path) {
        lh5::FileSource file;
        std::string error;
        if (!file.Open(path, &error)) {
            unreadable_ = true;
            return fail(error);
        }
        if (!DecodingReader::ResetFromSource(file))
            return fail("the file is too short to be an update file");
        size_ = DecodingReader::UncompressedSize();
        if (size_ < applier::kHeaderSize) return fail("the stream is too short to hold a header");
        uint8_t bytes[applier::kRecordSize];
        DecodingReader::ReadBytes(applier::kHeaderSize, bytes);
        if (DecodingReader::Damaged()) return fail("the header cannot be decoded");
        applier::UpdateFileHeader h;
        applier::ParseHeader(bytes, &h);
        if (visitor_) visitor_->header(h);
        std::error_code ec;
        out_ << "update file " << path.string() << ": " << h.recordCount << " records, " << size_
             << " bytes unpacked, " << std::filesystem::file_size(path, ec) << " packed\n";
        if (h.flags & applier::ShowTitle)
            out_ << "title       \"" << cp437ToUtf8(h.title) << "\"\n";
        out_ << "flags      ";
        static const struct {
            uint16_t bit;
            const char *name;
        } kFlags[] = {{applier::ShowTitle, "ShowTitle"},
                      {applier::AskPassword, "AskPassword"},
                      {applier::DeleteBackup, "DeleteBackup"},
                      {applier::VerifyFirst, "VerifyFirst"},
                      {applier::SearchSubdirectories, "SearchSubdirectories"}};
        bool any = false;
        for (const auto &f : kFlags) {
            if (h.flags & f.bit) {
                out_ << ' ' << f.name;
                any = true;
            }
        }
        out_ << (any ? "\n" : " none\n");
        for (unsigned i = 0; i < h.recordCount; ++i) {
            if (!record(i + 1, bytes)) return false;
        }
        if (DecodingReader::Consumed() < size_)
            out_ << (size_ - DecodingReader::Consumed())
                 << " bytes after the last record are not used\n";
        return true;
    }

    // The file could not be opened (rather than found damaged).
    bool unreadable() const { return unreadable_; }

private:
    // Set only when the open fails; listUpdate then leaves "damaged" out of the message.
    bool unreadable_ = false;
    bool fail(std::string message) {
        fault_ = std::move(message);
        return false;
    }

    bool record(unsigned number, uint8_t *bytes) {
        std::string where = "record " + std::to_string(number) + ": ";
        uint32_t at = DecodingReader::Consumed();
        if (size_ - at < applier::kRecordSize)
            return fail(where + "the stream ends inside the record");
        DecodingReader::ReadBytes(applier::kRecordSize, bytes);
        if (DecodingReader::Damaged()) return fail(where + "the stream cannot be decoded");
        applier::UpdateRecord r;
        applier::ParseRecord(bytes, &r);
        uint32_t dataStart = at + applier::kRecordSize;
        if (r.nextRecordOffset < dataStart || r.nextRecordOffset > size_)
            return fail(where + "its next-record offset " + std::to_string(r.nextRecordOffset) +
                        " lies outside " + std::to_string(dataStart) + ".." +
                        std::to_string(size_));
        uint32_t dataSize = r.nextRecordOffset - dataStart;
        char num[16];
        std::snprintf(num, sizeof num, "%4u ", number);
        out_ << num;
        switch (r.opType) {
            case applier::OpUpdate:
                out_ << "update  " << name(r.oldName);
                if (std::strcmp(r.oldName, r.newName) != 0) out_ << " -> " << name(r.newName);
                if (r.backupName[0])
                    out_ << "  backup " << name(r.backupName);
                else
                    out_ << "  no backup";
                out_ << "  checksums " << hex16(r.oldChecksum) << " -> " << hex16(r.newChecksum)
                     << "  " << stampText(r.writeDate, r.writeTime);
                if (!patch(where, r.nextRecordOffset)) return false;
                break;
            case applier::OpAdd: {
                out_ << "add     " << name(r.newName) << "  " << r.newSize << " bytes  checksum "
                     << hex16(r.newChecksum) << "  " << stampText(r.writeDate, r.writeTime) << "\n";
                if (dataSize != r.newSize)
                    return fail(where + "holds " + std::to_string(dataSize) +
                                " bytes of data, its size says " + std::to_string(r.newSize));
                uint16_t s = 0;
                for (uint32_t k = 0; k < dataSize; ++k)
                    s = applier::ChecksumStep(s, DecodingReader::NextByte());
                if (s != r.newChecksum) return fail(where + "its data has checksum " + hex16(s));
                break;
            }
            case applier::OpDelete: out_ << "delete  " << name(r.oldName) << "\n"; break;
            case applier::OpAddDirectory: out_ << "mkdir   " << name(r.newName) << "\n"; break;
            case applier::OpDeleteDirectory: out_ << "rmdir   " << name(r.oldName) << "\n"; break;
            default: out_ << "(kind " << unsigned(r.opType) << ", passed over)\n"; break;
        }
        DecodingReader::SkipTo(r.nextRecordOffset);
        if (DecodingReader::Damaged()) return fail(where + "the stream cannot be decoded");
        if (visitor_) visitor_->record(r);
        return true;
    }

    // Walks a patch: every command complete, its end marker inside the record's data.
    bool patch(const std::string &where, uint32_t end) {
        static const char *const kNames[4] = {"skip", "copy", "insert", "replace"};
        uint64_t counts[applier::kPatchKinds] = {}, oldBytes = 0, newBytes = 0;
        for (;;) {
            if (DecodingReader::Consumed() >= end)
                return fail(where + "its patch has no end marker");
            applier::PatchCommand c;
            if (applier::BeginPatchCommand(DecodingReader::NextByte(), &c)) {
                if (end - DecodingReader::Consumed() < 2)
                    return fail(where + "its patch ends inside a command");
                uint8_t two[2];
                DecodingReader::ReadBytes(2, two);
                applier::FinishPatchCommand(two, &c);
                if (c.end) break;
            }
            uint8_t kind = c.kind;
            uint32_t length = c.length;
            ++counts[applier::PatchKindIndex(kind)];
            if (applier::PatchReadsOld(kind)) oldBytes += length;
            if (kind != applier::PatchSkip) newBytes += length;
            if (applier::PatchCarriesData(kind)) {
                if (end - DecodingReader::Consumed() < length)
                    return fail(where + "its patch ends inside inserted bytes");
                for (uint32_t k = 0; k < length; ++k) DecodingReader::NextByte();
            }
        }
        if (DecodingReader::Consumed() != end)
            return fail(where + std::to_string(end - DecodingReader::Consumed()) +
                        " bytes follow its patch's end marker");
        out_ << "\n       patch: ";
        for (int k = 0; k < applier::kPatchKinds; ++k)
            out_ << counts[k] << ' ' << kNames[k] << (k < applier::kPatchKinds - 1 ? ", " : "");
        out_ << "; reads " << oldBytes << " old bytes, makes " << newBytes << "\n";
        return true;
    }

    std::ostream &out_;
    std::string &fault_;
    UpdateVisitor *visitor_;
    // Unpacked stream size, set by run() before the first record; offsets are checked against it.
    uint32_t size_ = 0;
};

}  // namespace

bool listUpdate(const std::filesystem::path &file, std::ostream &out, std::string &fault,
                UpdateVisitor *visitor) {
    Lister lister(out, fault, visitor);
    if (lister.run(file)) return true;
    fault = file.string() + (lister.unreadable() ? ": " : ": damaged: ") + fault;
    return false;
}

}  // namespace mkupdate
