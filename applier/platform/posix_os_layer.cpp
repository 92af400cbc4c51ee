// The OS layer on POSIX: plain system calls, every result examined. Tree paths go through the
// component walk of tree_resolver.h, and every call then acts with the *at() form on the
// directory found, never on a path the kernel would resolve again.
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "applier/platform/ascii_case.h"
#include "applier/platform/cp437_utf8.h"
#include "applier/platform/os_layer.h"
#include "applier/platform/posix_attributes.h"
#include "applier/platform/posix_keyboard.h"
#include "applier/platform/posix_temporaries.h"
#include "applier/platform/tree_resolver.h"

namespace applier {

// One level of a directory search. The pool is sized for the deepest search the engine's
// 260-byte path buffers allow (every level adds at least two characters).
struct FindState {
    // Owned by the search from FindFirst until FindClose; closedir also closes the descriptor that
    // the listing was built on.
    DIR *dir;
    FindKind kind;
    // 0 marks a free slot. Static storage starts zeroed, so the pool needs no setup before the
    // first search.
    int inUse;
};

namespace {

// With at least two characters a level, a 260-byte path holds at most 130 levels, so 140 leaves a
// few slots over. When all are taken, FindFirst fails.
constexpr int kFindLevels = 140;
FindState findPool[kFindLevels];

// A tree path (code page 437) as the names on disk spell it (UTF-8): every character takes at
// most three bytes.
struct DiskPath {
    char text[3 * 256 + 1];
};

int OnDisk(const char *treePath, DiskPath *out) {
    return NameToUtf8(treePath, out->text, sizeof out->text);
}

// Resolves a tree path given in code page 437.
ResolveResult Resolve(const char *treePath, ResolvedPath *at) {
    DiskPath disk;
    if (!OnDisk(treePath, &disk)) return ResolvedFailed;
    return ResolveTreePath(disk.text, at);
}

// The command line in the system's form: name, NUL, argument text, NUL.
char commandLine[8192];
// Starts at 2 because an empty name and an empty argument text are still two NULs, so CommandLine
// gives a well-formed answer even before SetCommandLine has run.
uint32_t commandLineSize = 2;

// Borrowed, not copied: the bytes must stay valid as long as the layer may be asked for them.
const uint8_t *messageResource = nullptr;
uint32_t messageResourceSize = 0;

// Packs a time, taken as local time, into the DOS form. 15 March 2024, 13:45:30 gives date 44<<9 |
// 3<<5 | 15 = 22639 and time 13<<11 | 45<<5 | 15 = 28079. An odd second is rounded down, as the
// field counts in twos.
WriteStamp StampOf(time_t when) {
    struct tm local {};
    localtime_r(&when, &local);
    int year = local.tm_year + 1900;
    // The year field cannot go below 1980, so anything earlier becomes 1 January 1980, midnight
    // (date 33, time 0).
    if (year < 1980) return WriteStamp{static_cast<uint16_t>((0 << 9) | (1 << 5) | 1), 0};
    // Seven bits hold years up to 2107. A later year is held there while month, day and time stay
    // as they were.
    if (year > 1980 + 127) year = 1980 + 127;
    WriteStamp stamp;
    stamp.date =
        static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    stamp.time =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return stamp;
}

int ReadEntry(FindState *state, FindEntry *entry) {
    for (;;) {
        errno = 0;
        struct dirent *d = readdir(state->dir);
        if (!d) return 0;
        // Hidden entries, "." and ".." included, are never listed, nor names that no update file
        // can spell.
        if (d->d_name[0] == '.' || !NameFromUtf8(d->d_name, entry->name, sizeof entry->name))
            continue;
        struct stat info;
        if (fstatat(dirfd(state->dir), d->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        int isDirectory = S_ISDIR(info.st_mode);
        if (!isDirectory && !S_ISREG(info.st_mode)) continue;
        if (isDirectory && state->kind == FindFiles) continue;
        entry->attribute = isDirectory ? kAttributeDirectory : 0;
        entry->written = StampOf(info.st_mtime);
        entry->size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
        return 1;
    }
}

// Opens a directory to be listed; the search state takes the descriptor over.
DIR *OpenListing(const char *directory) {
    ResolveResult result;
    DiskPath disk;
    if (!OnDisk(directory, &disk)) return nullptr;
    int fd = OpenTreeDirectory(disk.text, &result);
    if (fd < 0) return nullptr;
    DIR *listing = fdopendir(fd);
    if (!listing) ::close(fd);
    return listing;
}

int OpenFlags(OpenMode mode) {
    if (mode == OpenReadWrite) return O_RDWR;
    if (mode == OpenCreate) return O_WRONLY | O_CREAT | O_TRUNC;
    // O_EXCL makes the test for the name and the creation one step, so a file or link that already
    // has the name is never opened or truncated.
    if (mode == OpenCreateNew) return O_WRONLY | O_CREAT | O_EXCL;
    return O_RDONLY;
}

// Keeps a descriptor that names a regular file, opened without waiting (a FIFO would wait for a
// writer for ever), and lets its reads and writes wait again.
int KeepIfFile(int fd, FileHandle *out) {
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    int flags = error ? 0 : fcntl(fd, F_GETFL);
    if (!error && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) error = errno;
    if (error) {
        ::close(fd);
        errno = error;
        return 0;
    }
    *out = fd;
    return 1;
}

// An entry that is there and is no regular file (a FIFO, a device, a socket, a directory).
int HoldsOther(int directory, const char *name) {
    struct stat info;
    return fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISLNK(info.st_mode);
}

constexpr int kOpenAlways = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

class PosixOsLayer final : public OsLayer {
public:
    int Open(const char *path, OpenMode mode, FileHandle *out) override {
        ResolvedPath at;
        if (Resolve(path, &at) != ResolvedOk) return 0;
        // A device is never opened, not even to be found wrong: opening one can act on it.
        if (HoldsOther(at.directory, at.name)) {
            errno = ENXIO;
            return 0;
        }
        int fd;
        do fd = ::openat(at.directory, at.name, OpenFlags(mode) | kOpenAlways, 0644);
        while (fd < 0 && errno == EINTR);
        return fd >= 0 && KeepIfFile(fd, out);
    }

    UpdateFileOpen OpenUpdateFile(const char *path, FileHandle *out) override {
        struct stat info;
        if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
            errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
            return UpdateFileNotRegular;
        }
        int fd;
        do fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return UpdateFileMissing;
        if (KeepIfFile(fd, out)) return UpdateFileOpened;
        return errno == ENXIO ? UpdateFileNotRegular : UpdateFileMissing;
    }

    // Goes on after short reads until count bytes are in or the file ends, so *got below count
    // means the end was reached. On an error *got is left unset, although some bytes may already
    // be in the buffer.
    int Read(FileHandle file, void *buffer, uint32_t count, uint32_t *got) override {
        char *p = static_cast<char *>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::read(file, p + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return 0;
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        *got = done;
        return 1;
    }

    int Write(FileHandle file, const void *buffer, uint32_t count) override {
        const char *p = static_cast<const char *>(buffer);
        uint32_t done = 0;
        while (done < count) {
            ssize_t n = ::write(file, p + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that takes nothing counts as a failure, since repeating it could loop
            // forever. Bytes written before the failure stay in the file.
            if (n <= 0) return 0;
            done += static_cast<uint32_t>(n);
        }
        return 1;
    }

    int Seek(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t *position) override {
        int whence = origin == SeekCur ? SEEK_CUR : origin == SeekEnd ? SEEK_END : SEEK_SET;
        off_t at = ::lseek(file, static_cast<off_t>(offset), whence);
        if (at < 0) return 0;
        // Callers that only want to move may pass a null position.
        if (position) *position = static_cast<uint64_t>(at);
        return 1;
    }

    int Flush(FileHandle file) override { return ::fsync(file) == 0 ? 1 : 0; }

    // Not repeated after EINTR: Linux has released the descriptor by then, and its number may
    // already belong to another file.
    int Close(FileHandle file) override { return ::close(file) == 0 ? 1 : 0; }

    int QueryWriteStamp(FileHandle file, WriteStamp *stamp) override {
        struct stat info;
        if (fstat(file, &info) != 0) return 0;
        *stamp = StampOf(info.st_mtime);
        return 1;
    }

    // The reverse of StampOf, again in local time: date 22639 gives tm_year 44 + 80 = 124 (2024),
    // tm_mon 3 - 1 = 2 and tm_mday 15. mktime carries fields that are out of range over into the
    // next unit, so a month of 0 becomes December of the year before.
    int SetWriteStamp(FileHandle file, WriteStamp stamp) override {
        struct tm local {};
        local.tm_year = (stamp.date >> 9) + 80;
        local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
        local.tm_mday = stamp.date & 0x1F;
        local.tm_hour = stamp.time >> 11;
        local.tm_min = (stamp.time >> 5) & 0x3F;
        local.tm_sec = (stamp.time & 0x1F) * 2;
        // Lets mktime work out whether summer time applied on that date; a fixed 0 would shift
        // stamps from the summer months by an hour.
        local.tm_isdst = -1;
        time_t when = mktime(&local);
        // -1 can only mean failure here: it would otherwise be a moment at the end of 1969, and
        // the earliest stamp lies in late 1979.
        if (when == static_cast<time_t>(-1)) return 0;
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;  // the last access stays as it is
        times[1].tv_sec = when;
        times[1].tv_nsec = 0;
        return futimens(file, times) == 0 ? 1 : 0;
    }

    int SetOwnerAndMode(FileHandle file, const FileFacts &like) override {
        // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
        if (geteuid() == 0 && fchown(file, like.owner, like.group) != 0) return 0;
        // Reached only when the owner is settled, so a failed fchown leaves the mode untouched.
        // The mask keeps the permission, set-ID and sticky bits and drops the file type.
        return fchmod(file, like.mode & 07777) == 0 ? 1 : 0;
    }

    int CopyAttributes(const char *path, FileHandle file) override {
        FileHandle from;
        if (!Open(path, OpenRead, &from)) return 0;
        int copied = CopyKeptAttributes(from, file);
        ::close(from);
        return copied;
    }

    int HoldTemporary(const char *path, FileHandle file) override {
        ResolvedPath at;
        return Resolve(path, &at) == ResolvedOk && HoldTemporaryEntry(at.directory, at.name, file);
    }

    int UnmarkTemporary(FileHandle file) override { return UnmarkTemporaryFile(file); }

    void ReleaseTemporary(const char *path) override {
        ResolvedPath at;
        if (Resolve(path, &at) == ResolvedOk) ReleaseTemporaryEntry(at.directory, at.name);
    }

    int RemoveStaleTemporary(const char *path) override {
        ResolvedPath at;
        return Resolve(path, &at) == ResolvedOk && RemoveStaleTemporaryEntry(at.directory, at.name);
    }

    int Delete(const char *path) override {
        ResolvedPath at;
        return Resolve(path, &at) == ResolvedOk && ::unlinkat(at.directory, at.name, 0) == 0;
    }

    int Rename(const char *from, const char *to) override {
        // The system this engine was made for never moves a file over another; keep it so, so
        // that a failed delete before a rename cannot turn into a silent overwrite.
        ResolvedPath a, b;
        if (Resolve(from, &a) != ResolvedOk || Resolve(to, &b) != ResolvedOk) return 0;
        if (::renameat2(a.directory, a.name, b.directory, b.name, RENAME_NOREPLACE) == 0) return 1;
        if (errno != EINVAL && errno != ENOSYS) return 0;
        struct stat info;
        if (fstatat(b.directory, b.name, &info, AT_SYMLINK_NOFOLLOW) == 0) return 0;
        return ::renameat(a.directory, a.name, b.directory, b.name) == 0;
    }

    int ReplaceFile(const char *from, const char *to) override {
        ResolvedPath a, b;
        return Resolve(from, &a) == ResolvedOk && Resolve(to, &b) == ResolvedOk &&
               ::renameat(a.directory, a.name, b.directory, b.name) == 0;
    }

    int HardLink(const char *existing, const char *newName) override {
        ResolvedPath a, b;
        return Resolve(existing, &a) == ResolvedOk && Resolve(newName, &b) == ResolvedOk &&
               ::linkat(a.directory, a.name, b.directory, b.name, 0) == 0;
    }

    int FlushDirectory(const char *path) override {
        ResolvedPath at;
        if (Resolve(path, &at) != ResolvedOk) return 0;
        int fd = OpenForReading(at.directory);
        if (fd < 0) return 0;
        int ok = ::fsync(fd) == 0;
        ::close(fd);
        return ok;
    }

    int MakeDirectory(const char *path) override {
        ResolvedPath at;
        return Resolve(path, &at) == ResolvedOk && ::mkdirat(at.directory, at.name, 0777) == 0;
    }

    int RemoveDirectory(const char *path) override {
        ResolvedPath at;
        return Resolve(path, &at) == ResolvedOk &&
               ::unlinkat(at.directory, at.name, AT_REMOVEDIR) == 0;
    }

    PathKindResult PathKind(const char *path) override {
        ResolvedPath at;
        ResolveResult r = Resolve(path, &at);
        if (r == ResolvedThroughLink) return PathThroughLink;
        if (r == ResolvedNoDirectory) return PathNone;
        if (r != ResolvedOk) return PathOther;
        struct stat info;
        if (fstatat(at.directory, at.name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT || errno == ENOTDIR ? PathNone : PathOther;
        if (S_ISREG(info.st_mode)) return PathFile;
        if (S_ISDIR(info.st_mode)) return PathDirectory;
        return PathOther;
    }

    int QueryFile(const char *path, FileFacts *facts) override {
        std::memset(facts, 0, sizeof *facts);
        ResolvedPath at;
        struct stat directory, info;
        if (Resolve(path, &at) != ResolvedOk || fstat(at.directory, &directory) != 0) return 0;
        facts->directoryDevice = directory.st_dev;
        facts->directoryInode = directory.st_ino;
        std::strcpy(facts->name, at.name);
        if (fstatat(at.directory, at.name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
        facts->exists = 1;
        facts->regular = S_ISREG(info.st_mode);
        facts->device = info.st_dev;
        facts->inode = info.st_ino;
        facts->mode = info.st_mode & 07777;
        facts->owner = info.st_uid;
        facts->group = info.st_gid;
        return 1;
    }

    int FindFirst(const char *directory, const char *name, FindKind kind, FindHandle *handle,
                  FindEntry *entry) override {
        FindState *state = nullptr;
        for (FindState &s : findPool)
            if (!s.inUse) {
                state = &s;
                break;
            }
        if (!state) return 0;
        state->dir = OpenListing(directory);
        if (!state->dir) return 0;
        state->inUse = 1;
        state->kind = name ? FindFiles : kind;
        if (!name) {
            if (!ReadEntry(state, entry)) {
                FindClose(state);
                return 0;
            }
            *handle = state;
            return 1;
        }
        // A name: the exact spelling first, then any spelling that differs only in case.
        int found = 0;
        DiskPath disk;
        if (name[0] != '.' && std::strlen(name) < sizeof entry->name && OnDisk(name, &disk)) {
            struct stat info;
            if (fstatat(dirfd(state->dir), disk.text, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode)) {
                entry->attribute = 0;
                entry->written = StampOf(info.st_mtime);
                entry->size =
                    info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
                std::memcpy(entry->name, name, std::strlen(name) + 1);
                found = 1;
            }
            while (!found && ReadEntry(state, entry)) found = AsciiEqualNoCase(entry->name, name);
        }
        if (!found) {
            FindClose(state);
            return 0;
        }
        *handle = state;
        return 1;
    }

    // Reaching the end does not release the slot. The caller must still call FindClose, or the
    // pool has one slot fewer for later searches.
    int FindNext(FindHandle handle, FindEntry *entry) override {
        if (!handle || !handle->inUse) return 0;
        return ReadEntry(handle, entry);
    }

    // Clearing inUse hands the slot to the next FindFirst, so the handle must not be used
    // afterwards.
    int FindClose(FindHandle handle) override {
        if (!handle || !handle->inUse) return 0;
        closedir(handle->dir);
        handle->dir = nullptr;
        handle->inUse = 0;
        return 1;
    }

    int ConsoleWrite(const void *bytes, uint32_t count) override {
        const uint8_t *p = static_cast<const uint8_t *>(bytes);
        // Otherwise the bytes go out unchanged, for a file, a pipe or a terminal with another
        // character set.
        if (!ConsoleIsUtf8()) return WriteAll(STDERR_FILENO, p, count);
        // Turned into UTF-8 through a small buffer; each piece is written at once.
        char out[1024];
        uint32_t fill = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const char *form = Cp437ToUtf8(p[i]);
            size_t length = form ? std::strlen(form) : 1;
            // Makes room first, so a character is never split between two writes: with 1022 bytes
            // waiting, a 3-byte form would need 1025, so the 1022 go out and the form starts at 0.
            if (fill + length > sizeof out) {
                if (!WriteAll(STDERR_FILENO, out, fill)) return 0;
                fill = 0;
            }
            if (form)
                std::memcpy(out + fill, form, length);
            else
                out[fill] = static_cast<char>(p[i]);
            fill += static_cast<uint32_t>(length);
        }
        return WriteAll(STDERR_FILENO, out, fill);
    }

    int ReadKeyboardLine(const char *prompt, char *buffer, uint32_t capacity,
                         uint32_t *length) override {
        return PosixReadKeyboardLine(prompt, buffer, capacity, length);
    }

    int CommandLine(const char **text, uint32_t *size) override {
        *text = commandLine;
        *size = commandLineSize;
        return 1;
    }

    int MessageResource(const uint8_t **bytes, uint32_t *size) override {
        *bytes = messageResource;
        *size = messageResourceSize;
        return messageResource != nullptr;
    }

    // Only the low byte of a status reaches the parent process, so 256 arrives as 0 and -1 as 255.
    // std::exit still runs the exit handlers and static destructors.
    [[noreturn]] void Exit(int status) override { std::exit(status & 0xFF); }

private:
    static int WriteAll(int fd, const void *bytes, uint32_t count) {
        const char *p = static_cast<const char *>(bytes);
        while (count > 0) {
            ssize_t n = ::write(fd, p, count);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return 0;
            p += n;
            count -= static_cast<uint32_t>(n);
        }
        return 1;
    }

    // Decided once: a terminal on standard error whose locale speaks UTF-8.
    static int ConsoleIsUtf8() {
        // -1 means not decided yet. The answer is then kept for the whole run, even if standard
        // error is redirected later.
        static int decided = -1;
        if (decided < 0) {
            decided = 0;
            // setlocale has to come before nl_langinfo: a program starts in the C locale, and its
            // character set says nothing about the terminal.
            if (isatty(STDERR_FILENO) && std::setlocale(LC_CTYPE, "")) {
                const char *set = nl_langinfo(CODESET);
                decided = set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
            }
        }
        return decided;
    }
};

PosixOsLayer posixLayer;
OsLayer *activeLayer = &posixLayer;

}  // namespace

// Names are compared exactly, because QueryFile stores the name as resolved. Unlike SameFile it
// does not ask whether the entries exist, and two hard links to one file are different entries
// here.
int SameEntry(const FileFacts &a, const FileFacts &b) {
    return a.directoryDevice == b.directoryDevice && a.directoryInode == b.directoryInode &&
           std::strcmp(a.name, b.name) == 0;
}

OsLayer &Os() { return *activeLayer; }
// Null brings the POSIX layer back, so Os() always has a layer to return. The layer is borrowed
// and must outlive its use.
void SetOs(OsLayer *layer) { activeLayer = layer ? layer : &posixLayer; }
OsLayer &PosixOs() { return posixLayer; }

void SetMessageResource(const uint8_t *bytes, uint32_t size) {
    messageResource = bytes;
    messageResourceSize = size;
}

void SetCommandLine(int argc, char **argv) {
    uint32_t at = 0;
    const char *name = argc > 0 && argv[0] ? argv[0] : "";
    size_t nameLength = std::strlen(name);
    // A name of at most 255 bytes leaves most of the 8192 for the arguments, so the NULs below
    // always fit.
    if (nameLength > 255) nameLength = 255;
    std::memcpy(commandLine, name, nameLength);
    at = static_cast<uint32_t>(nameLength);
    commandLine[at++] = '\0';
    uint32_t argumentsStart = at;
    int fits = 1;
    for (int i = 1; i < argc && fits; ++i) {
        size_t length = std::strlen(argv[i]);
        // Counts the blank before every argument but the first, and the closing NUL, before
        // anything is copied. With the name "upd" and the arguments "a" and "bc", at goes from 4
        // to 5, then to 8, and the final size is 9.
        if (at + (i > 1) + length + 1 > sizeof commandLine) {
            fits = 0;
            break;
        }
        if (i > 1) commandLine[at++] = ' ';
        std::memcpy(commandLine + at, argv[i], length);
        at += static_cast<uint32_t>(length);
    }
    // Goes back to just after the name, dropping the arguments already copied too, so a shortened
    // text is never taken for the real one.
    if (!fits) at = argumentsStart;
    commandLine[at++] = '\0';
    commandLineSize = at;
}

}  // namespace applier
