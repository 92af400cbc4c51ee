// The five operations and the apply pass. Every file-system result is examined: a refused call
// fails its operation (message, failure-list entry, no count), while a state that is already the
// wanted one (deleting what is not there, creating a directory that exists) is success.
//
// Nothing is lost when an operation fails or the run is killed at any point: new content (an
// update's result, an added file) is written to a temporary file in the target's own directory,
// checked (size, checksum), given the old file's mode, flushed, and renamed over the old name, and
// the directory is flushed after that rename. A backup is made by a hard link before that rename,
// so the old name is never empty; a run killed after it finds the backup already made and
// completes. Where the file system refuses hard links, the old file is moved to the backup name
// first, as the original engine did, and moved back when the new file cannot take its place.
// Files are compared by identity (device and inode), not by spelling, before a rename or delete.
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

// Temporary names: "_UPDTEMP.AAA" to "_UPDTEMP.ZZZ", beside the file they stand in for.
constexpr char kTempBase[] = "_UPDTEMP.AAA";
constexpr uint32_t kTempNameSize = kHostPathSize + sizeof kTempBase;
char tempName[kTempNameSize];  // the new content, until it is renamed into place
char linkName[kTempNameSize];  // a second name of the old file, until it becomes the backup

UpdateRecord record;

// The names an update works with, and what each named when the update began.
struct UpdateNames {
    char oldPath[kHostPathSize], backupPath[kHostPathSize], newPath[kHostPathSize];
    int hasBackup;
    FileFacts old, backup, replaced;  // replaced: what the new name held
};
UpdateNames names;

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

// The host form of a record path that can be reached without passing through a link; otherwise
// the record fails with the path-refused message.
int ReachablePath(const char *systemPath, char *hostPath, PathKindResult *kind) {
    if (ToHostPath(systemPath, hostPath)) {
        *kind = Os().PathKind(hostPath);
        if (*kind != PathThroughLink) return 1;
    }
    Fail(MsgPathRefused, systemPath);
    return 0;
}

// Sets name to directory + "/" + kTempBase; returns where its three changing letters begin.
uint32_t FirstTempName(const char *directory, char *name) {
    size_t n = std::strlen(directory);
    std::memcpy(name, directory, n);
    if (n) name[n++] = '/';
    std::memcpy(name + n, kTempBase, sizeof kTempBase);
    return static_cast<uint32_t>(n + sizeof kTempBase - 4);
}

// The next temporary name, the last letter fastest; 0 after "ZZZ".
int NextTempName(char *name, uint32_t letters) {
    int i = static_cast<int>(letters) + 2;
    while (i >= static_cast<int>(letters) && name[i] == 'Z') name[i--] = 'A';
    if (i < static_cast<int>(letters)) return 0;
    ++name[i];
    return 1;
}

// Gives the file at existing a free temporary name beside directory's other files (linkName).
int LinkToFreeName(const char *existing, const char *directory) {
    uint32_t letters = FirstTempName(directory, linkName);
    do {
        if (Os().HardLink(existing, linkName)) return 1;
        if (Os().PathKind(linkName) == PathNone) return 0;  // free, and still refused
    } while (NextTempName(linkName, letters));
    return 0;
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

// Ends an output file: buffer written, data on disk, stamp set, closed. Returns 0 when any of it,
// or any write before, failed.
int FinishOutput(FileHandle file) {
    int ok = FileWriterFlush();
    ok = ok && Os().Flush(file);
    ok = ok && SetWriteTime(file, record);
    return Os().Close(file) && ok;
}

// Renames the temporary file over target and flushes the directory, so that the new name holds
// the whole new file even after a power cut.
int RenameIntoPlace(const char *target) {
    return Os().ReplaceFile(tempName, target) && Os().FlushDirectory(target);
}

// Works out the names of a found update and what they hold. Refuses (MsgPathRefused) names that
// pass through a link, and a backup name that is the old or the new file's own name in other
// words: moving the old file there, or the new file over it, would cost one of them.
MessageId PrepareNames() {
    UpdateNames &n = names;
    n.hasBackup = record.backupName[0] != '\0';
    n.backupPath[0] = '\0';
    if (!ToHostPath(record.oldName, n.oldPath) || !ToHostPath(record.newName, n.newPath) ||
        (n.hasBackup && !ToHostPath(record.backupName, n.backupPath)))
        return MsgPathRefused;
    if (Os().PathKind(n.newPath) == PathThroughLink ||
        (n.hasBackup && Os().PathKind(n.backupPath) == PathThroughLink))
        return MsgPathRefused;
    if (!Os().QueryFile(n.oldPath, &n.old) || !n.old.regular ||
        !Os().QueryFile(n.newPath, &n.replaced) ||
        (n.hasBackup && !Os().QueryFile(n.backupPath, &n.backup)))
        return MsgUnableToReplace;
    if (n.hasBackup && (SameEntry(n.backup, n.old) || SameEntry(n.backup, n.replaced)))
        return MsgPathRefused;
    return MsgSuccessful;
}

// Gives the old file its backup name while it keeps its own: a hard link, made under a temporary
// name and renamed over an earlier backup when there is one. Done already when the backup name
// holds the old file itself (a run killed after this step).
int LinkBackup() {
    UpdateNames &n = names;
    if (SameFile(n.backup, n.old)) return 1;
    char directory[kHostPathSize];
    DirectoryOf(n.backupPath, directory);
    if (!n.backup.exists) {
        if (!Os().HardLink(n.oldPath, n.backupPath)) return 0;
    } else {
        if (!LinkToFreeName(n.oldPath, directory)) return 0;
        if (!Os().ReplaceFile(linkName, n.backupPath)) {
            Os().Delete(linkName);
            return 0;
        }
    }
    // A backup in another directory than the new file must reach the disk on its own, before the
    // old name takes the new content.
    char newDirectory[kHostPathSize];
    DirectoryOf(n.newPath, newDirectory);
    return std::strcmp(directory, newDirectory) == 0 || Os().FlushDirectory(n.backupPath);
}

// Where hard links are refused: the old file moves to its backup name, then the new file takes its
// place; when that is refused the old file moves back.
int SwapInByRenames() {
    UpdateNames &n = names;
    if (!Os().ReplaceFile(n.oldPath, n.backupPath)) return 0;
    if (RenameIntoPlace(n.newPath)) return 1;
    Os().Rename(n.backupPath, n.oldPath);
    return 0;
}

// Moves the checked new version into place. Returns 0 when it is not there (the old file is then
// under its old name); failures to drop a name the update no longer wants come after the success
// message.
int SwapIn(uint16_t flags) {
    UpdateNames &n = names;
    int keepBackup = n.hasBackup && !(flags & DeleteBackup);
    int linked = keepBackup && LinkBackup();
    if (keepBackup && !linked) return SwapInByRenames();
    return RenameIntoPlace(n.newPath);
}

// After the swap: the old name goes when the old file was to move to its backup name (and only
// while it still names the old file), and the backup goes with DeleteBackup.
void DropOldNames(uint16_t flags) {
    UpdateNames &n = names;
    if (!n.hasBackup) return;
    FileFacts now;
    if (!SameEntry(n.old, n.replaced) &&
        (!Os().QueryFile(n.oldPath, &now) || (SameFile(now, n.old) && !Os().Delete(n.oldPath))))
        Fail(MsgUnableToDelete, record.oldName);
    if ((flags & DeleteBackup) && !DeleteFile(n.backupPath))
        Fail(MsgUnableToDelete, record.backupName);
}

int DoUpdate(uint16_t flags) {
    PrintMessage(MsgVerifying);
    PrintName(record.oldName);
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
    PrintName(record.newName);
    MessageId refusal = PrepareNames();
    if (refusal != MsgSuccessful) {
        Fail(refusal, record.newName);
        return 1;
    }
    char directory[kHostPathSize];
    DirectoryOf(names.newPath, directory);
    FileHandle temp;
    if (!CreateTempFile(directory, &temp, names.backupPath, names.newPath)) {
        Fail(MsgUnableToReplace, record.newName);
        return 1;
    }
    // The old file's mode before any byte is written: a key file's content is never readable by
    // more users than before.
    int kept = Os().SetOwnerAndMode(temp, names.old);
    FileWriterStart(temp);
    int opened = FileReaderOpen(names.oldPath);
    uint16_t s = 0;
    Transfer t = opened ? ApplyPatch(&s) : TransferFailed;
    int written = FinishOutput(temp) && kept;
    FileReaderClose();
    if (t == TransferDamaged) {
        Os().Delete(tempName);
        return 0;
    }
    MessageId failure = t == TransferFailed || !written ? MsgUnableToReplace
                        : s != record.newChecksum       ? MsgUpdatedFileCorrupt
                        : !SwapIn(flags)                ? MsgUnableToReplace
                                                        : MsgSuccessful;
    if (failure != MsgSuccessful) {
        Os().Delete(tempName);
        Fail(failure, record.newName);
        return 1;
    }
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesUpdated);
    DropOldNames(flags);
    return 1;
}

int DoAdd() {
    PrintMessage(MsgAdding);
    PrintName(record.newName);
    char newPath[kHostPathSize], directory[kHostPathSize];
    PathKindResult kind;
    if (!ReachablePath(record.newName, newPath, &kind)) return 1;
    FileFacts existing;
    DirectoryOf(newPath, directory);
    FileHandle file;
    if (!Os().QueryFile(newPath, &existing) ||
        !CreateTempFile(directory, &file, newPath, nullptr)) {
        Fail(MsgUnableToAdd, record.newName);
        return 1;
    }
    // A file that is replaced keeps its mode (and owner, as root).
    int kept = !existing.regular || Os().SetOwnerAndMode(file, existing);
    FileWriterStart(file);
    uint16_t s = 0;
    Transfer t = InsertBytes(RecordBytesLeft(), &s);
    int written = FinishOutput(file) && kept;
    if (t == TransferDamaged) {
        Os().Delete(tempName);
        return 0;
    }
    if (!written || fileWriter.count != record.newSize || s != record.newChecksum ||
        !RenameIntoPlace(newPath)) {
        Os().Delete(tempName);
        Fail(MsgUnableToAdd, record.newName);
        return 1;
    }
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesAdded);
    return 1;
}

void DoDelete() {
    PrintMessage(MsgDeleting);
    PrintName(record.oldName);
    char path[kHostPathSize];
    PathKindResult kind;
    if (!ReachablePath(record.oldName, path, &kind)) return;
    if (kind != PathNone && !DeleteFile(path)) return Fail(MsgUnableToDelete, record.oldName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesDeleted);
}

void DoAddDirectory() {
    PrintMessage(MsgCreatingDirectory);
    PrintName(record.newName);
    char path[kHostPathSize];
    PathKindResult kind;
    if (!ReachablePath(record.newName, path, &kind)) return;
    if (kind != PathDirectory && !Os().MakeDirectory(path) && Os().PathKind(path) != PathDirectory)
        return Fail(MsgUnableToCreateDirectory, record.newName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.directoriesAdded);
}

void DoDeleteDirectory() {
    PrintMessage(MsgDeletingDirectory);
    PrintName(record.oldName);
    char path[kHostPathSize];
    PathKindResult kind;
    if (!ReachablePath(record.oldName, path, &kind)) return;
    if (kind != PathNone && !Os().RemoveDirectory(path) && Os().PathKind(path) != PathNone)
        return Fail(MsgUnableToDelete, record.oldName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.directoriesDeleted);
}

}  // namespace

const char *TempFileName() { return tempName; }

int CreateTempFile(const char *directory, FileHandle *file, const char *avoid,
                   const char *avoidToo) {
    uint32_t letters = FirstTempName(directory, tempName);
    do {
        FileHandle probe;
        if ((avoid && SameTreePath(tempName, avoid)) ||
            (avoidToo && SameTreePath(tempName, avoidToo))) {
            // A name the update is about to use for the old or the new file.
        } else if (Os().Open(tempName, OpenRead, &probe)) {
            Os().Close(probe);
        } else if (Os().Open(tempName, OpenCreateNew, file)) {
            return 1;
        } else if (Os().PathKind(tempName) == PathNone) {
            return 0;  // the name is free and still cannot be created
        }
    } while (NextTempName(tempName, letters));
    return 0;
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
