// The five operations and the apply pass. Every file-system result is examined: a refused call
// fails its operation (message, failure-list entry, no count), while a state that is already the
// wanted one (deleting what is not there, creating a directory that exists) is success.
//
// Nothing is lost when an operation fails or the run is killed at any point: new content (an
// update's result, an added file) is written to a temporary file in the target's own directory,
// checked (size, checksum), given the old file's mode, flushed, and renamed over the old name, and
// the directory is flushed after that rename. A backup is made by a hard link before that rename,
// so the old name is never empty; a run killed after it finds the backup already made and
// completes. Where the file system refuses hard links, the backup is a copy of the old file,
// flushed under a temporary name and renamed to the backup name: the old name still holds the old
// file until the new one takes its place. Files are compared by identity (device and inode), not
// by spelling, before a rename or delete. A directory is flushed after a directory is made, a file
// deleted or a directory removed in it, so that a power cut after the final status can neither
// lose a new directory nor bring a deleted file back.
//
// A temporary name is taken only when nothing holds it (a FIFO or a device there is never opened),
// and a file there that an earlier, killed run left is removed first. The run's temporary files
// are held by the OS layer, which removes them when a signal ends the run.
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

// Deletes a file and flushes its directory, so that the file cannot come back.
int DeleteDurably(const char *hostPath) {
    return DeleteFile(hostPath) && Os().FlushDirectory(hostPath);
}

// Removes a temporary file of the run that will not take a final name.
void DropTemporary(const char *name) {
    Os().Delete(name);
    Os().ReleaseTemporary(name);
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
        if (Os().HardLink(existing, linkName)) {
            // Only remembered for a signal: the old file keeps its own name meanwhile.
            Os().HoldTemporary(linkName, kNoFile);
            return 1;
        }
        if (Os().PathKind(linkName) == PathNone) return 0;  // free, and still refused
    } while (NextTempName(linkName, letters));
    return 0;
}

// Creates the first free temporary name beside directory's files into name (see CreateTempFile).
int CreateTempFileAs(char *name, const char *directory, FileHandle *file, const char *avoid,
                     const char *avoidToo) {
    uint32_t letters = FirstTempName(directory, name);
    do {
        // A name the update is about to use for the old or the new file.
        if ((avoid && SameTreePath(name, avoid)) || (avoidToo && SameTreePath(name, avoidToo)))
            continue;
        // A name held by anything is taken, unless it holds what an earlier run of ours left.
        PathKindResult kind = Os().PathKind(name);
        if (kind != PathNone && !(kind == PathFile && Os().RemoveStaleTemporary(name))) continue;
        if (Os().Open(name, OpenCreateNew, file)) {
            // Without a hold the file is only not removed by a signal; the run goes on.
            Os().HoldTemporary(name, *file);
            return 1;
        }
        if (Os().PathKind(name) == PathNone) return 0;  // free, and still cannot be created
    } while (NextTempName(name, letters));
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

// Ends a temporary output file: buffer written, its temporary mark taken off, stamped (with the
// record's stamp, or with `kept` when given), data on disk, closed. Returns 0 when any of it, or
// any write before, failed.
int FinishOutput(FileHandle file, const WriteStamp *kept = nullptr) {
    int ok = FileWriterFlush();
    ok = ok && Os().UnmarkTemporary(file);
    ok = ok && (kept ? Os().SetWriteStamp(file, *kept) : SetWriteTime(file, record));
    ok = ok && Os().Flush(file);
    return Os().Close(file) && ok;
}

// Gives an output file what the file it replaces had: mode, owner as root, access list, user.*
// attributes.
int KeepWhatItHad(FileHandle file, const char *path, const FileFacts &had) {
    return Os().SetOwnerAndMode(file, had) && Os().CopyAttributes(path, file);
}

// Renames the temporary file over target and flushes the directory, so that the new name holds
// the whole new file even after a power cut.
int RenameIntoPlace(const char *target) {
    if (!Os().ReplaceFile(tempName, target)) return 0;
    Os().ReleaseTemporary(tempName);
    return Os().FlushDirectory(target);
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
        int replaced = Os().ReplaceFile(linkName, n.backupPath);
        if (!replaced) Os().Delete(linkName);
        Os().ReleaseTemporary(linkName);
        if (!replaced) return 0;
    }
    // A backup in another directory than the new file must reach the disk on its own, before the
    // old name takes the new content.
    char newDirectory[kHostPathSize];
    DirectoryOf(n.newPath, newDirectory);
    return std::strcmp(directory, newDirectory) == 0 || Os().FlushDirectory(n.backupPath);
}

// Where hard links are refused: the backup is a copy of the old file (its mode, attributes and
// stamp too), written under a temporary name beside the backup name, flushed, and renamed to it.
// The old file keeps its own name all the while.
int CopyBackup() {
    UpdateNames &n = names;
    char directory[kHostPathSize];
    DirectoryOf(n.backupPath, directory);
    FileHandle copy;
    if (!CreateTempFileAs(linkName, directory, &copy, tempName, n.backupPath)) return 0;
    int ok = KeepWhatItHad(copy, n.oldPath, n.old);
    FileWriterStart(copy);
    WriteStamp stamp{};
    ok = FileReaderOpen(n.oldPath) && ok && Os().QueryWriteStamp(fileReader.handle, &stamp);
    uint16_t s = 0;
    ok = ok && OldBytes(FileReaderLeft(), 1, &s) == TransferDone;
    ok = FinishOutput(copy, &stamp) && ok;
    FileReaderClose();
    ok = ok && Os().ReplaceFile(linkName, n.backupPath);
    if (!ok) Os().Delete(linkName);
    Os().ReleaseTemporary(linkName);
    return ok && Os().FlushDirectory(n.backupPath);
}

// Moves the checked new version into place. Returns 0 when it is not there (the old file is then
// under its old name); failures to drop a name the update no longer wants come after the success
// message.
int SwapIn(uint16_t flags) {
    UpdateNames &n = names;
    int keepBackup = n.hasBackup && !(flags & DeleteBackup);
    if (keepBackup && !LinkBackup() && !CopyBackup()) return 0;
    return RenameIntoPlace(n.newPath);
}

// After the swap: the old name goes when the old file was to move to its backup name (and only
// while it still names the old file), and the backup goes with DeleteBackup.
void DropOldNames(uint16_t flags) {
    UpdateNames &n = names;
    if (!n.hasBackup) return;
    FileFacts now;
    if (!SameEntry(n.old, n.replaced) &&
        (!Os().QueryFile(n.oldPath, &now) || (SameFile(now, n.old) && !DeleteDurably(n.oldPath))))
        Fail(MsgUnableToDelete, record.oldName);
    if ((flags & DeleteBackup) && !DeleteDurably(n.backupPath))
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
    // The old file's mode and access list before any byte is written: a key file's content is
    // never readable by more users than before.
    int kept = KeepWhatItHad(temp, names.oldPath, names.old);
    FileWriterStart(temp);
    int opened = FileReaderOpen(names.oldPath);
    uint16_t s = 0;
    Transfer t = opened ? ApplyPatch(&s) : TransferFailed;
    int written = FinishOutput(temp) && kept;
    FileReaderClose();
    if (t == TransferDamaged) {
        DropTemporary(tempName);
        return 0;
    }
    MessageId failure = t == TransferFailed || !written ? MsgUnableToReplace
                        : s != record.newChecksum       ? MsgUpdatedFileCorrupt
                        : !SwapIn(flags)                ? MsgUnableToReplace
                                                        : MsgSuccessful;
    if (failure != MsgSuccessful) {
        DropTemporary(tempName);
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
    // A file that is replaced keeps its mode (and owner, as root) and its attributes.
    int kept = !existing.regular || KeepWhatItHad(file, newPath, existing);
    FileWriterStart(file);
    uint16_t s = 0;
    Transfer t = InsertBytes(RecordBytesLeft(), &s);
    int written = FinishOutput(file) && kept;
    if (t == TransferDamaged) {
        DropTemporary(tempName);
        return 0;
    }
    if (!written || fileWriter.count != record.newSize || s != record.newChecksum ||
        !RenameIntoPlace(newPath)) {
        DropTemporary(tempName);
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
    if (kind != PathNone && !DeleteDurably(path)) return Fail(MsgUnableToDelete, record.oldName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.filesDeleted);
}

void DoAddDirectory() {
    PrintMessage(MsgCreatingDirectory);
    PrintName(record.newName);
    char path[kHostPathSize];
    PathKindResult kind;
    if (!ReachablePath(record.newName, path, &kind)) return;
    if (kind != PathDirectory &&
        ((!Os().MakeDirectory(path) && Os().PathKind(path) != PathDirectory) ||
         !Os().FlushDirectory(path)))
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
    if (kind != PathNone && ((!Os().RemoveDirectory(path) && Os().PathKind(path) != PathNone) ||
                             !Os().FlushDirectory(path)))
        return Fail(MsgUnableToDelete, record.oldName);
    PrintMessage(MsgSuccessful);
    CountOne(&applyTotals.directoriesDeleted);
}

}  // namespace

const char *TempFileName() { return tempName; }

int CreateTempFile(const char *directory, FileHandle *file, const char *avoid,
                   const char *avoidToo) {
    return CreateTempFileAs(tempName, directory, file, avoid, avoidToo);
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
