// Reading the update file through before the first change.
#include "applier/check_pass.h"

#include "applier/console.h"
#include "applier/failure_list.h"
#include "applier/target_search.h"
#include "applier/update_stream.h"
#include "lh5/decoding_reader.h"

namespace applier {
namespace {

using lh5::DecodingReader;

UpdateRecord record;
uint8_t scratch[4096];

// Walks a patch to its end marker, passing over the bytes it inserts.
int CheckPatch() {
    for (;;) {
        uint8_t kind;
        uint16_t length;
        int end;
        if (!ReadPatchCommand(&kind, &length, &end)) return 0;
        if (end) return 1;
        if ((kind == PatchInsert || kind == PatchReplace) && !SkipRecordBytes(length)) return 0;
    }
}

// An added file's data must be the file the record describes.
int CheckAddedFile() {
    uint32_t count = 0;
    uint16_t s = 0;
    while (uint32_t n = RecordBytesLeft()) {
        if (n > sizeof scratch) n = sizeof scratch;
        if (!TakeRecordBytes(scratch, n)) return 0;
        s = ContentChecksum(s, scratch, n);
        count += n;
    }
    if (count == record.newSize && s == record.newChecksum) return 1;
    MarkStreamDamaged();
    return 0;
}

// The verification of one target (only with VerifyFirst); 1 when it failed.
int VerifyTarget(uint16_t flags) {
    PrintMessage(MsgVerifying);
    PrintName(record.oldName);
    int r = UpdatePathsAllowed(record) ? FindTargetFile(&record, flags) : -1;
    if (r == ClassOldVersion || r == ClassNewVersion) {
        PrintMessage(r == ClassOldVersion ? MsgVerified : MsgUpToDate);
        return 0;
    }
    PrintMessage(r < 0 ? MsgPathRefused : MsgInvalidFile);
    RecordFailure(record.oldName, record.opType);
    return 1;
}

}  // namespace

int CheckPass(uint16_t flags, uint16_t recordCount) {
    int failures = 0;
    for (uint16_t i = 0; i < recordCount; ++i) {
        if (!ReadUpdateRecord(&record)) return -1;
        if (record.opType == OpUpdate) {
            if ((flags & VerifyFirst) && VerifyTarget(flags)) ++failures;
            if (!CheckPatch()) return -1;
        } else if (record.opType == OpAdd && !CheckAddedFile()) {
            return -1;
        }
        if (!FinishUpdateRecord()) return -1;
    }
    // An update file ends with its last record: more data means a wrong record count. A count of
    // 0 applies nothing, whatever follows.
    if (recordCount > 0 && DecodingReader::Consumed() != DecodingReader::UncompressedSize()) {
        MarkStreamDamaged();
        return -1;
    }
    return failures;
}

}  // namespace applier
