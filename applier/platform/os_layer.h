// The operating-system layer of APPLIER. Everything above it is free of OS calls, so that the
// engine can run on the real file system (posix_os_layer) or on a test layer that fails on demand.
// Every operation returns 1 on success and 0 on failure; nothing throws.
//
// Paths handed to the layer are tree paths: "/" separators, relative to the working directory (the
// top of the tree being updated). The engine turns the backslash paths of update records into such
// paths itself (applier/tree_path.h) and refuses the ones that would leave the tree. The layer
// resolves every tree path one component at a time from the top without following symbolic links,
// so that no call can act outside the tree, whatever links it holds: a path whose directories pass
// through a link (or leave the tree) fails. A link in the last place is itself opened for nothing,
// replaced or removed, never its target. Each component is matched exactly first and then without
// regard to ASCII case (the file systems update files are made for ignore case), so every
// operation finds a name the same way. Only the update file is named by a path of the user's
// (OpenUpdateFile).
//
// Names in tree paths and search results are code page 437, as update files hold them; the layer
// maps them to the names on disk and back with the table mkupdate uses. An entry on disk whose
// name has no code-page-437 form is never listed.
#pragma once

#include <cstdint>

namespace applier {

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

enum OpenMode : int {
    OpenRead = 0,       // existing file, read only
    OpenReadWrite = 1,  // existing file, read and write
    OpenCreate = 2,     // create or truncate, write only
    OpenCreateNew = 3,  // create, failing if the name exists; write only
};

enum SeekOrigin : int { SeekSet = 0, SeekCur = 1, SeekEnd = 2 };

// Last-write stamp in DOS format: date = (year-1980)<<9 | month<<5 | day,
// time = hour<<11 | minute<<5 | seconds/2.
struct WriteStamp {
    uint16_t date;
    uint16_t time;
};

// One directory search in progress.
struct FindState;
using FindHandle = FindState *;

enum FindKind : int {
    FindFiles = 0,        // regular, not hidden files
    FindDirectories = 1,  // directories and regular files, in the order the system lists them
};

constexpr uint8_t kAttributeDirectory = 0x10;

// One result of a directory search. Names longer than the field are never returned.
struct FindEntry {
    uint8_t attribute;  // kAttributeDirectory for a directory, 0 for a regular file
    WriteStamp written;
    uint32_t size;
    char name[256];
};

// What a path names, without following a final symbolic link. PathThroughLink: a directory on
// the way is a symbolic link (or not a directory), so nothing there can be reached.
enum PathKindResult : int {
    PathNone = 0,
    PathFile = 1,
    PathDirectory = 2,
    PathOther = 3,
    PathThroughLink = 4,
};

// What the engine compares before it renames or deletes: the file itself (device, inode), and the
// directory entry that names it (the directory's device and inode, and the name as spelt there),
// so that two spellings of one name, or two names of one file, are told apart from different
// files.
struct FileFacts {
    int exists;   // 0: no entry of that name (the entry fields tell where it would be)
    int regular;  // a regular file, not a link
    uint64_t device, inode;
    uint64_t directoryDevice, directoryInode;
    char name[256];
    uint32_t mode, owner, group;
};

inline int SameFile(const FileFacts &a, const FileFacts &b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

int SameEntry(const FileFacts &a, const FileFacts &b);

// What became of opening the update file.
enum UpdateFileOpen : int {
    UpdateFileMissing = 0,  // it cannot be opened
    UpdateFileOpened = 1,
    UpdateFileNotRegular = 2,  // a pipe, a terminal, a device: it could not be read twice
};

class OsLayer {
public:
    virtual ~OsLayer() = default;

    // --- files
    // Opens a tree path. A file created here starts with mode 0644 (less the umask). Only regular
    // files are opened: a FIFO, a device or a socket at the name makes the call fail unopened.
    virtual int Open(const char *path, OpenMode mode, FileHandle *out) = 0;
    // Opens the update file for reading: a path the user gave, resolved as the system does (the
    // tools that read packed streams open their inputs so too). Only a regular file is taken.
    virtual UpdateFileOpen OpenUpdateFile(const char *path, FileHandle *out) = 0;
    // Reads up to count bytes; *got is the number read (0 at the end of the file).
    virtual int Read(FileHandle file, void *buffer, uint32_t count, uint32_t *got) = 0;
    // Writes all count bytes or fails.
    virtual int Write(FileHandle file, const void *buffer, uint32_t count) = 0;
    virtual int Seek(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t *position) = 0;
    // Flushes the file's data to disk.
    virtual int Flush(FileHandle file) = 0;
    virtual int Close(FileHandle file) = 0;
    virtual int QueryWriteStamp(FileHandle file, WriteStamp *stamp) = 0;
    virtual int SetWriteStamp(FileHandle file, WriteStamp stamp) = 0;
    // Gives the open file the permission bits of `like`, and, when the process runs as root, its
    // owner and group.
    virtual int SetOwnerAndMode(FileHandle file, const FileFacts &like) = 0;
    // Gives the open file the access list and the user.* attributes of the file at path, and takes
    // off it an access list that file lacks. Call it after SetOwnerAndMode.
    virtual int CopyAttributes(const char *path, FileHandle file) = 0;

    // --- the run's temporary files
    // Remembers path as a temporary name of the run, removed when a signal ends the run; with an
    // open file (not kNoFile), also marks it as the run's own. At most two at a time.
    virtual int HoldTemporary(const char *path, FileHandle file) = 0;
    // Takes the mark off the open file before it takes its final name.
    virtual int UnmarkTemporary(FileHandle file) = 0;
    // Forgets path (the temporary file was renamed or deleted).
    virtual void ReleaseTemporary(const char *path) = 0;
    // Removes path when it holds a temporary file that an earlier run marked and left behind
    // (a regular file, no run at work on it). Returns 1 when it did.
    virtual int RemoveStaleTemporary(const char *path) = 0;

    // --- names
    virtual int Delete(const char *path) = 0;
    // Moves a file to a new name; fails when the new name already exists.
    virtual int Rename(const char *from, const char *to) = 0;
    // Moves a file to a new name, taking the place of a file of that name in one step: the name
    // holds either the old or the new file at every moment.
    virtual int ReplaceFile(const char *from, const char *to) = 0;
    virtual int MakeDirectory(const char *path) = 0;
    virtual int RemoveDirectory(const char *path) = 0;
    virtual PathKindResult PathKind(const char *path) = 0;
    // Facts of the entry at path; fails when its directory cannot be reached.
    virtual int QueryFile(const char *path, FileFacts *facts) = 0;
    // Gives the file at existing a second name; fails when newName exists or the file system
    // refuses hard links.
    virtual int HardLink(const char *existing, const char *newName) = 0;
    // Flushes the directory holding path to disk, so that a rename into it survives a power cut.
    virtual int FlushDirectory(const char *path) = 0;

    // --- directory search
    // directory is "" for the working directory. With a name, finds that one regular file that
    // is not hidden (a name beginning with "."), matching exactly first and then without regard
    // to ASCII case, and reports the name as the file system spells it. Without a name (nullptr),
    // lists the directory's entries (kind FindDirectories: directories and regular files; kind
    // FindFiles: regular files), hidden ones left out. Fails when nothing is found; the handle
    // is then not open.
    virtual int FindFirst(const char *directory, const char *name, FindKind kind,
                          FindHandle *handle, FindEntry *entry) = 0;
    // Fails at the end of the listing.
    virtual int FindNext(FindHandle handle, FindEntry *entry) = 0;
    virtual int FindClose(FindHandle handle) = 0;

    // --- console, keyboard, process
    // Writes code-page-437 bytes to the console (standard error), unbuffered.
    virtual int ConsoleWrite(const void *bytes, uint32_t count) = 0;
    // Reads one line typed without echo; the line end is not stored. Reading stops after capacity
    // bytes. The prompt is shown first when the line is typed on a terminal; a line that comes
    // through a pipe gets none.
    virtual int ReadKeyboardLine(const char *prompt, char *buffer, uint32_t capacity,
                                 uint32_t *length) = 0;
    // The process command line: the program name, a NUL, the argument text and a NUL.
    virtual int CommandLine(const char **text, uint32_t *size) = 0;
    // The message resource (type 256, id 256): framed compressed bytes.
    virtual int MessageResource(const uint8_t **bytes, uint32_t *size) = 0;
    [[noreturn]] virtual void Exit(int status) = 0;
};

// The active layer (the POSIX one unless a test installed another).
OsLayer &Os();
void SetOs(OsLayer *layer);
// The POSIX layer itself, for test layers that forward to it.
OsLayer &PosixOs();
// Rebuilds the command line from argv: the arguments joined by one blank. An argument text that
// does not fit the layer's fixed buffer is dropped whole (the run then has no path).
void SetCommandLine(int argc, char **argv);
// Ignores SIGPIPE and removes the run's temporary files when SIGINT, SIGTERM or SIGHUP ends it.
void CatchRunSignals();
// Hands the layer the message resource linked into the program.
void SetMessageResource(const uint8_t *bytes, uint32_t size);

}  // namespace applier
