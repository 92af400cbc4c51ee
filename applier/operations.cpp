// The five operations and the apply pass. Every file-system result is examined: a refused call
// fails its operation (message, failure-list entry, no count), while a state that is already the
// wanted one (deleting what is not there, creating a directory that exists) is success. An update
// is flushed to disk before it replaces anything, and rolled back when it cannot be swapped in, so
// that the old content keeps its name.
#include "applier/operations.h"

#include <cstring>

#include "applier/apply_totals.h"
#include "applier/console.h"
#include "applier/failure_list.h"
#include "applier/file_reader.h"
#include "applier/file_writer.h"
#include "applier/target_search.h"
#include "applier/tree_path.h"
#include "applier/update_stream.h"

namespace applier {
namespace {

char tempName[] = "_UPDTEMP.AAA";
constexpr int kTempLetters = 9;  // where the three changing letters begin

UpdateRecord record;

// The outcome of moving bytes into an output file.
enum Transfer : int { TransferDone = 0, TransferFailed = 1, TransferDamaged = 2 };

void Fail(MessageId message, const char *path) {
    PrintMessage(message);
    RecordFailure(path, record.opType);
}

// Deletes a file; a file that is not there counts as deleted.
int DeleteFile(const char *hostPath) {
    return Os().Delete(hostPath) || Os().PathKind(hostPath) == PathNone;
}

// Puts n update-file bytes into the output, adding them to the checksum.
Transfer InsertBytes(uint32_t n, uint16_t *s) {
    if (n > RecordBytesLeft()) {
        MarkStreamDamaged();
        return TransferDamaged;
    }
    while (n > 0) {
        uint8_t *space;
        uint32_t m = FileWriterSpace(&space);
        if (m > n) m = n;
        if (!TakeRecordBytes(space, m)) return TransferDamaged;
        *s = ContentChecksum(*s, space, m);
        FileWriterCommit(m);
        n -= m;
    }
    return TransferDone;
}

// Passes over n old-file bytes, or copies them into the output with copy set.
Transfer OldBytes(uint32_t n, int copy, uint16_t *s) {
    // A patch that walks past the end of the old file does not belong to it.
    if (n > FileReaderLeft()) {
        MarkStreamDamaged();
        return TransferDamaged;
    }
    while (n > 0) {
        const uint8_t *bytes;
        uint32_t got = FileReaderTake(&bytes, n);
        if (got == 0) return TransferFailed;
        n -= got;
        if (!copy) continue;
        *s = ContentChecksum(*s, bytes, got);
        while (got > 0) {
            uint8_t *space;
            uint32_t m = FileWriterSpace(&space);
            if (m > got) m = got;
            std::memcpy(space, bytes, m);
            FileWriterCommit(m);
            bytes += m;
            got -= m;
        }
    }
    return TransferDone;
}

Transfer ApplyPatch(uint16_t *s) {
    for (;;) {
        uint8_t kind;
        uint16_t length;
        int end;
        if (!ReadPatchCommand(&kind, &length, &end)) return TransferDamaged;
        if (end) return TransferDone;
        Transfer t = TransferDone;
        switch (kind) {
        case PatchSkip: t = OldBytes(length, 0, s); break;
        case PatchCopy: t = OldBytes(length, 1, s); break;
        case PatchInsert: t = InsertBytes(length, s); break;
        default:  // PatchReplace
            t = InsertBytes(length, s);
            if (t == TransferDone) t = OldBytes(length, 0, s);
            break;
        }
        if (t != TransferDone) return t;
    }
}

// Ends an output file: buffer written, data on disk when it is to replace another file, stamp
// set, closed. Returns 0 when any of it, or any write before, failed.
int FinishOutput(FileHandle file, int replacesAFile) {
    int ok = FileWriterFlush();
    ok = ok && (!replacesAFile || Os().Flush(file));
    ok = ok && SetWriteTime(file, record);
    return Os().Close(file) && ok;
}

// Moves the checked new version into place: the old file to its backup name (taking the place of
// an earlier backup), then the temporary file to the new name. When the second step is refused the
// old file goes back to its name. Without a backup name the old file stays where it is, unless the
// new file takes its name.
int SwapIn(const char *oldPath, const char *backupPath, const char *newPath) {
    if (!backupPath[0]) return Os().ReplaceFile(tempName, newPath);
    if (!Os().ReplaceFile(oldPath, backupPath)) return 0;
    if (Os().ReplaceFile(tempName, newPath)) return 1;
    Os().Rename(backupPath, oldPath);
    return 0;
}

int DoUpdate(uint16_t flags) {
    PrintMessage(MsgVerifying);
    PrintText(record.oldName);
    if (!UpdatePathsAllowed(record)) {
        Fail(MsgPathRefused, record.oldName);
        return 1;
    }
    int r = FindTargetFile(&record, flags);
    if (r == ClassNeither) {
        Fail(MsgInvalidFile, record.oldName);
        return 1;
    }
    if (r == ClassNewVersion) {
        PrintMessage(MsgUpToDate);
        CountOne(&applyTotals.filesUpToDate);
        return 1;
    }
    PrintMessage(MsgUpdating);
    PrintText(record.newName);

    char oldPath[kHostPathSize], backupPath[kHostPathSize] = "", newPath[kHostPathSize];
    int hasBackup = record.backupName[0] != '\0';
    // A backup under the old or the new file's name would be overwritten or deleted again: the
    // old content, or the new, would be lost.
    if (!ToHostPath(record.oldName, oldPath) || !ToHostPath(record.newName, newPath) ||
        (hasBackup && (!ToHostPath(record.backupName, backupPath) ||
                       std::strcmp(oldPath, backupPath) == 0 || std::strcmp(newPath, backupPath) == 0))) {
        Fail(MsgPathRefused, record.newName);
        return 1;
    }
    FileHandle temp;
    if (!CreateTempFile(&temp, hasBackup ? backupPath : nullptr)) {
        Fail(MsgUnableToReplace, record.newName);
        return 1;
    }
    FileWriterStart(temp);
    int opened = FileReaderOpen(oldPath);
    uint16_t s = 0;
    Transfer t = opened ? ApplyPatch(&s) : TransferFailed;
    int written = FinishOutput(temp, 1);
    FileReaderClose();
    if (t == TransferDamaged) {
        Os().Delete(tempName);
        return 0;
    }
    if (t == TransferFailed || !written) {
        Os().Delete(tempName);
        Fail(MsgUnableToReplace, record.newName);
        return 1;
    }
    if (s != record.newChecksum) {
        Os().Delete(tempName);
        Fail(MsgUpdatedFileCorrupt, record.newName);
        return 1;
    }
    if (!SwapIn(oldPath, backupPath, newPath)) {
        Os().Delete(tempName);
        Fail(MsgUnableToReplace, record.newName);
        return 1;
    }
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesUpdated);
    if (hasBackup && (flags & DeleteBackup) && !DeleteFile(backupPath)) Fail(MsgUnableToDelete, record.backupName);
    return 1;
}

int DoAdd() {
    PrintMessage(MsgAdding);
    PrintText(record.newName);
    char newPath[kHostPathSize];
    if (!ToHostPath(record.newName, newPath)) {
        Fail(MsgPathRefused, record.newName);
        return 1;
    }
    FileHandle file;
    if (!DeleteFile(newPath) || !Os().Open(newPath, OpenCreate, &file)) {
        Fail(MsgUnableToAdd, record.newName);
        return 1;
    }
    FileWriterStart(file);
    uint16_t s = 0;
    Transfer t = InsertBytes(RecordBytesLeft(), &s);
    int written = FinishOutput(file, 0);
    if (t == TransferDamaged) {
        Os().Delete(newPath);
        return 0;
    }
    if (!written || fileWriter.count != record.newSize || s != record.newChecksum) {
        Os().Delete(newPath);
        Fail(MsgUnableToAdd, record.newName);
        return 1;
    }
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesAdded);
    return 1;
}

void DoDelete() {
    PrintMessage(MsgDeleting);
    PrintText(record.oldName);
    char path[kHostPathSize];
    if (!ToHostPath(record.oldName, path)) return Fail(MsgPathRefused, record.oldName);
    if (!DeleteFile(path)) return Fail(MsgUnableToDelete, record.oldName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesDeleted);
}

void DoAddDirectory() {
    PrintMessage(MsgCreatingDirectory);
    PrintText(record.newName);
    char path[kHostPathSize];
    if (!ToHostPath(record.newName, path)) return Fail(MsgPathRefused, record.newName);
    if (!Os().MakeDirectory(path) && Os().PathKind(path) != PathDirectory)
        return Fail(MsgUnableToCreateDirectory, record.newName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.directoriesAdded);
}

void DoDeleteDirectory() {
    PrintMessage(MsgDeletingDirectory);
    PrintText(record.oldName);
    char path[kHostPathSize];
    if (!ToHostPath(record.oldName, path)) return Fail(MsgPathRefused, record.oldName);
    if (!Os().RemoveDirectory(path) && Os().PathKind(path) != PathNone)
        return Fail(MsgUnableToDeleteDirectory, record.oldName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.directoriesDeleted);
}

}  // namespace

const char *TempFileName() { return tempName; }

int CreateTempFile(FileHandle *file, const char *avoid) {
    std::memcpy(tempName + kTempLetters, "AAA", 3);
    for (;;) {
        FileHandle probe;
        if (avoid && std::strcmp(tempName, avoid) == 0) {
            // The old file moves to that name before the temporary file is swapped in.
        } else if (Os().Open(tempName, OpenRead, &probe)) {
            Os().Close(probe);
        } else if (Os().Open(tempName, OpenCreateNew, file)) {
            return 1;
        } else if (Os().PathKind(tempName) == PathNone) {
            return 0;  // the name is free and still cannot be created
        }
        // Next name, the last letter fastest.
        int i = kTempLetters + 2;
        while (i >= kTempLetters && tempName[i] == 'Z') tempName[i--] = 'A';
        if (i < kTempLetters) return 0;
        ++tempName[i];
    }
}

int SetWriteTime(FileHandle file, const UpdateRecord &r) {
    WriteStamp stamp;
    if (!Os().QueryWriteStamp(file, &stamp)) return 0;
    stamp.date = r.writeDate;
    stamp.time = r.writeTime;
    return Os().SetWriteStamp(file, stamp);
}

int ApplyPass(uint16_t flags, uint16_t recordCount) {
    for (uint16_t i = 0; i < recordCount; ++i) {
        if (!ReadUpdateRecord(&record)) return 0;
        int intact = 1;
        switch (record.opType) {
        case OpUpdate: intact = DoUpdate(flags); break;
        case OpAdd: intact = DoAdd(); break;
        case OpDelete: DoDelete(); break;
        case OpAddDirectory: DoAddDirectory(); break;
        case OpDeleteDirectory: DoDeleteDirectory(); break;
        default: break;  // not an operation: passed over
        }
        if (!intact || !FinishUpdateRecord()) return 0;
    }
    return 1;
}

}  // namespace applier
