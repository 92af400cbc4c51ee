// The whole APPLIER engine, from the command line to the summary, on update files the fuzzer
// shapes. The input is the decompressed layout (header, records and their data); it is packed with
// the lh5 encoder before the run, so that mutations land on records, names, flags and patches
// rather than on compressed bits. Inputs of odd length also run a second time as a framed stream
// taken byte for byte, which reaches the engine through a damaged or truncated compression.
//
// Every run gets a fresh tree of a few small files (the working directory), beside which lie the
// update file and a sentinel file. The engine runs on the POSIX layer through a guard layer that
// silences the console, types a fixed password and checks every call. A run must:
//   - end with status 0, -2, -3 or -4 and never call the process exit itself;
//   - hand the layer no path that leaves the tree (absolute, or with a ".." component), the update
//     file's own path opened for reading excepted;
//   - use only handles it holds, and hold none when it returns;
//   - leave no temporary file behind, never move a file over a temporary file that is still to be
//     swapped in, and never delete a file right after swapping it in;
//   - change nothing outside the tree: the sentinel and the update file stay as they were and no
//     other name appears beside them.
//
// The tree also holds odd entries: FIFOs at the first temporary names and at a name records may
// add, delete or patch. The engine must never open one (a FIFO opened for reading waits for a
// writer for ever): the guard fails the run when a call would open anything but a regular file.
//
// Built with FUZZ_APPLIER_LINKS (the target fuzz_applier_links), the tree also holds symbolic links
// that leave it (to a directory and a file beside it, to "..", to the tree itself), and the run
// must not change anything in that outside directory: no entry made, removed or written.
//
// To watch one input replayed: FUZZ_APPLIER_CONSOLE=1 fuzz_applier INPUT shows the console.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "applier/driver.h"
#include "applier/message_resource.h"
#include "applier/platform/os_layer.h"
#include "applier/update_format.h"
#include "lh5/encoder.h"

namespace {

using namespace applier;

void TearDownScratch();

// Reports a broken promise; libFuzzer keeps the input. The scratch folder goes first, so that
// crashes leave nothing behind, and the fuzzer's own working directory is restored, where a
// relative artifact prefix points.
[[noreturn]] void Fault(const char *what, const char *detail = "") {
    std::fprintf(stderr, "fuzz_applier: %s %s\n", what, detail);
    TearDownScratch();
    std::abort();
}

void Require(bool ok, const char *what, const char *detail = "") {
    if (!ok) Fault(what, detail);
}

// The line typed at the password prompt; the seed updates ask for it.
constexpr char kTypedPassword[] = "secret";

// A framed stream taken as it is may promise up to 4 GiB; the run reads at most this much of it.
constexpr uint32_t kRawOutputCap = 1u << 18;

// The files every run starts with, in the working directory.
struct SeedFile {
    const char *path;
    const char *content;  // nullptr: a directory
};
const SeedFile kSeedTree[] = {
    {"readme.txt", "Mendwell demo package\r\nversion 1\r\n"},
    {"empty.dat", ""},
    {".hidden", "not to be found"},
    {"emptydir", nullptr},
    {"sub", nullptr},
    {"sub/notes.txt", "first line\nsecond line\nthird line\n"},
    {"sub/deep", nullptr},
    {"sub/deep/Config.SYS", "FILES=40\r\nBUFFERS=30\r\n"},
    {"sub/.dot", nullptr},
    {"sub/.dot/readme.txt", "Mendwell demo package\r\nversion 1\r\n"},
};

// FIFOs in the tree, made afresh for every run.
const char *const kFifos[] = {"_UPDTEMP.AAA", "sub/_UPDTEMP.AAA", "sub/_UPDTEMP.AAB", "pipe.txt"};

#ifdef FUZZ_APPLIER_LINKS
// The directory beside the tree that the links lead to, and the links ("@" stands for the
// outside directory's absolute path).
const SeedFile kOutside[] = {
    {"outside", nullptr},
    {"outside/readme.txt", "Mendwell demo package\r\nversion 1\r\n"},
    {"outside/notes.txt", "first line\nsecond line\nthird line\n"},
    {"outside/dir", nullptr},
    {"outside/dir/x", "x"},
};
const SeedFile kLinks[] = {
    {"lib", "@"}, {"up", ".."}, {"self", "."}, {"outfile.txt", "@/readme.txt"}, {"sub/back", "../../outside"},
};
#endif

// True when some component of a host path is "..".
bool HasParentStep(const char *path) {
    for (const char *p = path; *p;) {
        const char *end = std::strchr(p, '/');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        p += n;
        if (*p == '/') ++p;
    }
    return false;
}

// Which file a name stands for, whatever its spelling ("a", "./a", "a//b" and "a/b" alike).
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
    bool operator<(const Identity &o) const {
        return device != o.device ? device < o.device : inode < o.inode;
    }
};
std::optional<Identity> IdentityOf(const char *path) {
    struct stat info;
    if (lstat(path, &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}
std::optional<Identity> IdentityOf(FileHandle file) {
    struct stat info;
    if (fstat(file, &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}

// Forwards to the POSIX layer, checking what the engine asks of it.
class GuardLayer final : public OsLayer {
public:
    void Start(const std::string &updatePath) {
        updatePath_ = updatePath;
        commandLine_ = std::string("applier") + '\0' + updatePath + '\0';
        files_.clear();
        finds_.clear();
        temps_.clear();
        const uint8_t *bytes = MessageResourceBytes(&resourceSize_);
        resource_ = bytes;
    }
    // Handles still open, and temporary files created and never moved or removed (by name).
    size_t OpenHandles() const { return files_.size() + finds_.size(); }
    const std::map<Identity, std::string> &Temps() const { return temps_; }

    int Open(const char *path, OpenMode mode, FileHandle *out) override {
        Step();
        Inside(path);
        NoOddEntry(path);
        if (!real_.Open(path, mode, out)) return 0;
        Require(files_.insert(*out).second, "handle handed out twice");
        std::optional<Identity> id = IdentityOf(*out);
        Require(id.has_value(), "cannot examine an opened file", path);
        if (mode == OpenCreateNew) temps_[*id] = path;
        if (mode == OpenCreate) temps_.erase(*id);  // emptied: now a file of the update's own
        return 1;
    }
    UpdateFileOpen OpenUpdateFile(const char *path, FileHandle *out) override {
        Step();
        Require(updatePath_ == path, "opened another update file:", path);
        UpdateFileOpen opened = real_.OpenUpdateFile(path, out);
        if (opened != UpdateFileOpened) return opened;
        Require(files_.insert(*out).second, "handle handed out twice");
        return opened;
    }
    int Read(FileHandle file, void *buffer, uint32_t count, uint32_t *got) override {
        Step();
        Held(file);
        return real_.Read(file, buffer, count, got);
    }
    int Write(FileHandle file, const void *buffer, uint32_t count) override {
        Step();
        Held(file);
        return real_.Write(file, buffer, count);
    }
    int Seek(FileHandle file, int64_t offset, SeekOrigin origin, uint64_t *position) override {
        Step();
        Held(file);
        return real_.Seek(file, offset, origin, position);
    }
    // The scratch tree is thrown away after the run: reaching the disk proves nothing here and
    // would only slow the fuzzer down.
    int Flush(FileHandle file) override {
        Step();
        Held(file);
        return 1;
    }
    int Close(FileHandle file) override {
        Step();
        Require(files_.erase(file) == 1, "close of a handle not held");
        return real_.Close(file);
    }
    int QueryWriteStamp(FileHandle file, WriteStamp *stamp) override {
        Step();
        Held(file);
        return real_.QueryWriteStamp(file, stamp);
    }
    int SetWriteStamp(FileHandle file, WriteStamp stamp) override {
        Step();
        Held(file);
        return real_.SetWriteStamp(file, stamp);
    }
    int SetOwnerAndMode(FileHandle file, const FileFacts &like) override {
        Step();
        Held(file);
        return real_.SetOwnerAndMode(file, like);
    }
    int CopyAttributes(const char *path, FileHandle file) override {
        Step();
        Inside(path);
        NoOddEntry(path);
        Held(file);
        return real_.CopyAttributes(path, file);
    }
    int HoldTemporary(const char *path, FileHandle file) override {
        Step();
        Inside(path);
        if (file != kNoFile) Held(file);
        return real_.HoldTemporary(path, file);
    }
    int UnmarkTemporary(FileHandle file) override {
        Step();
        Held(file);
        return real_.UnmarkTemporary(file);
    }
    void ReleaseTemporary(const char *path) override {
        // Not a step: it touches nothing on disk, and the swap before it stays the last move.
        Inside(path);
        real_.ReleaseTemporary(path);
    }
    int RemoveStaleTemporary(const char *path) override {
        Step();
        Inside(path);
        // No run before this one left a marked file: nothing may go.
        Require(!real_.RemoveStaleTemporary(path), "removed a file no run left:", path);
        return 0;
    }
    int QueryFile(const char *path, FileFacts *facts) override {
        Step();
        Inside(path);
        return real_.QueryFile(path, facts);
    }
    int HardLink(const char *existing, const char *newName) override {
        Step();
        Inside(existing);
        Inside(newName);
        return real_.HardLink(existing, newName);
    }
    int FlushDirectory(const char *path) override {
        Step();
        Inside(path);
        return 1;  // as Flush: nothing to prove on a scratch tree
    }
    int Delete(const char *path) override {
        std::optional<Identity> last = Step();
        Inside(path);
        std::optional<Identity> id = IdentityOf(path);
        Require(!last || last != id, "deleted the file just swapped in:", path);
        if (!real_.Delete(path)) return 0;
        if (id) temps_.erase(*id);
        return 1;
    }
    int Rename(const char *from, const char *to) override {
        Step();
        Inside(from);
        Inside(to);
        std::optional<Identity> moved = IdentityOf(from);
        Moving(moved, to);
        if (!real_.Rename(from, to)) return 0;
        Moved(moved);
        return 1;
    }
    int ReplaceFile(const char *from, const char *to) override {
        Step();
        Inside(from);
        Inside(to);
        std::optional<Identity> moved = IdentityOf(from);
        Moving(moved, to);
        if (!real_.ReplaceFile(from, to)) return 0;
        Moved(moved);
        return 1;
    }
    int MakeDirectory(const char *path) override {
        Step();
        Inside(path);
        return real_.MakeDirectory(path);
    }
    int RemoveDirectory(const char *path) override {
        Step();
        Inside(path);
        return real_.RemoveDirectory(path);
    }
    PathKindResult PathKind(const char *path) override {
        Step();
        Inside(path);
        return real_.PathKind(path);
    }
    int FindFirst(const char *directory, const char *name, FindKind kind, FindHandle *handle,
                  FindEntry *entry) override {
        Step();
        Inside(directory);
        if (name) Require(!std::strchr(name, '/'), "search name with a separator", name);
        if (!real_.FindFirst(directory, name, kind, handle, entry)) return 0;
        Require(finds_.insert(*handle).second, "search handle handed out twice");
        return 1;
    }
    int FindNext(FindHandle handle, FindEntry *entry) override {
        Step();
        Require(finds_.count(handle) == 1, "search step on a handle not held");
        return real_.FindNext(handle, entry);
    }
    int FindClose(FindHandle handle) override {
        Step();
        Require(finds_.erase(handle) == 1, "search close of a handle not held");
        return real_.FindClose(handle);
    }
    // Silent, unless FUZZ_APPLIER_CONSOLE is set (to watch one input replayed).
    int ConsoleWrite(const void *bytes, uint32_t count) override {
        if (showConsole_) return real_.ConsoleWrite(bytes, count);
        return 1;
    }
    int ReadKeyboardLine(const char *, char *buffer, uint32_t capacity, uint32_t *length) override {
        uint32_t n = static_cast<uint32_t>(sizeof kTypedPassword - 1);
        if (n > capacity) n = capacity;
        std::memcpy(buffer, kTypedPassword, n);
        *length = n;
        return 1;
    }
    int CommandLine(const char **text, uint32_t *size) override {
        *text = commandLine_.data();
        *size = static_cast<uint32_t>(commandLine_.size());
        return 1;
    }
    int MessageResource(const uint8_t **bytes, uint32_t *size) override {
        *bytes = resource_;
        *size = resourceSize_;
        return 1;
    }
    [[noreturn]] void Exit(int status) override {
        char text[16];
        std::snprintf(text, sizeof text, "%d", status);
        Fault("the engine called the process exit with", text);
    }

private:
    static void Inside(const char *path) {
        Require(path[0] != '/', "absolute path handed to the layer", path);
        Require(!HasParentStep(path), "path with a parent step handed to the layer", path);
    }
    void Held(FileHandle file) const { Require(files_.count(file) == 1, "use of a handle not held"); }
    // The seed names are ASCII, so a tree path is the name on disk.
    static void NoOddEntry(const char *path) {
        struct stat info;
        Require(lstat(path, &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode),
                "asked to open something that is no regular file:", path);
    }
    // Starts a file-system call: forgets, and returns, the file the previous call swapped in.
    std::optional<Identity> Step() {
        std::optional<Identity> last = swappedIn_;
        swappedIn_.reset();
        return last;
    }
    // A move onto a temporary file still waiting to be swapped in would put the wrong content
    // under the new name (a move of a file onto itself changes nothing).
    void Moving(std::optional<Identity> moved, const char *to) {
        std::optional<Identity> target = IdentityOf(to);
        Require(!target || target == moved || !temps_.count(*target),
                "moved a file over a pending temporary file:", to);
    }
    // A temporary file moved into place is a file of the update's own.
    void Moved(std::optional<Identity> moved) {
        if (moved && temps_.erase(*moved)) swappedIn_ = moved;
    }

    OsLayer &real_ = PosixOs();
    std::string updatePath_, commandLine_;
    std::set<FileHandle> files_;
    std::set<FindHandle> finds_;
    std::map<Identity, std::string> temps_;
    // The temporary file the last file-system call moved into place, if it was such a move.
    std::optional<Identity> swappedIn_;
    const uint8_t *resource_ = nullptr;
    uint32_t resourceSize_ = 0;
    const bool showConsole_ = std::getenv("FUZZ_APPLIER_CONSOLE") != nullptr;
};

GuardLayer guard;

// The scratch folder: the tree, the update file and the sentinel (and, with links, the outside
// directory).
struct Scratch {
    std::string base, tree, update, sentinel;
    std::string outsideBefore;  // a description of the outside directory, taken once
    struct stat sentinelInfo;
    int home = -1;  // the fuzzer's own working directory
};
Scratch scratch;
constexpr char kSentinelText[] = "outside the tree: never touched\n";

void WriteWhole(const std::string &path, const void *bytes, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0, "cannot write", path.c_str());
    Require(size == 0 || ::write(fd, bytes, size) == static_cast<ssize_t>(size), "short write",
            path.c_str());
    ::close(fd);
}

std::string ReadWhole(const std::string &path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "\x01missing";
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

#ifdef FUZZ_APPLIER_LINKS
// Every entry below the outside directory: name, kind, inode, size, modification time, content.
std::string outsideImage;
int DescribeEntry(const char *path, const struct stat *info, int, struct FTW *) {
    char line[512];
    std::snprintf(line, sizeof line, "%s %o %llu %lld %lld.%ld\n", path, info->st_mode,
                  static_cast<unsigned long long>(info->st_ino), static_cast<long long>(info->st_size),
                  static_cast<long long>(info->st_mtim.tv_sec), info->st_mtim.tv_nsec);
    outsideImage += line;
    if (S_ISREG(info->st_mode)) outsideImage += ReadWhole(path) + "\n";
    return 0;
}
std::string DescribeOutside() {
    outsideImage.clear();
    Require(nftw((scratch.base + "/outside").c_str(), DescribeEntry, 16, FTW_PHYS) == 0, "cannot walk outside");
    return outsideImage;
}
#endif

void SetUpScratch() {
    const char *roots[] = {"/dev/shm", std::getenv("TMPDIR"), "/tmp"};
    for (const char *root : roots) {
        if (!root) continue;
        std::string pattern = std::string(root) + "/fuzz_applier_XXXXXX";
        if (mkdtemp(pattern.data())) {
            scratch.base = pattern;
            break;
        }
    }
    Require(!scratch.base.empty(), "no scratch folder");
    scratch.tree = scratch.base + "/tree";
    scratch.update = scratch.base + "/update.upd";
    scratch.sentinel = scratch.base + "/sentinel";
    WriteWhole(scratch.sentinel, kSentinelText, sizeof kSentinelText - 1);
    Require(stat(scratch.sentinel.c_str(), &scratch.sentinelInfo) == 0, "sentinel");
    scratch.home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Require(scratch.home >= 0, "cannot hold the working directory");
#ifdef FUZZ_APPLIER_LINKS
    for (const SeedFile &f : kOutside) {
        std::string path = scratch.base + "/" + f.path;
        if (f.content) WriteWhole(path, f.content, std::strlen(f.content));
        else Require(::mkdir(path.c_str(), 0755) == 0, "cannot make", path.c_str());
    }
    scratch.outsideBefore = DescribeOutside();
#endif
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }

bool RemoveTree() {
    if (scratch.tree.empty() || ::access(scratch.tree.c_str(), F_OK) != 0) return true;
    return nftw(scratch.tree.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

void TearDownScratch() {
    static bool done = false;
    if (done || scratch.base.empty()) return;
    done = true;
    if (scratch.home >= 0 && ::fchdir(scratch.home) != 0) std::perror("fuzz_applier: fchdir");
    RemoveTree();
#ifdef FUZZ_APPLIER_LINKS
    std::string outside = scratch.base + "/outside";
    nftw(outside.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
#endif
    ::unlink(scratch.update.c_str());
    ::unlink(scratch.sentinel.c_str());
    ::rmdir(scratch.base.c_str());
}

void MakeTree() {
    Require(RemoveTree(), "cannot remove the tree");
    Require(::mkdir(scratch.tree.c_str(), 0755) == 0, "cannot make the tree");
    for (const SeedFile &f : kSeedTree) {
        std::string path = scratch.tree + "/" + f.path;
        if (f.content) WriteWhole(path, f.content, std::strlen(f.content));
        else Require(::mkdir(path.c_str(), 0755) == 0, "cannot make", path.c_str());
    }
    for (const char *fifo : kFifos) {
        std::string path = scratch.tree + "/" + fifo;
        Require(::mkfifo(path.c_str(), 0644) == 0, "cannot make a FIFO", path.c_str());
    }
#ifdef FUZZ_APPLIER_LINKS
    for (const SeedFile &l : kLinks) {
        std::string target = l.content[0] == '@' ? scratch.base + "/outside" + (l.content + 1) : l.content;
        std::string path = scratch.tree + "/" + l.path;
        Require(::symlink(target.c_str(), path.c_str()) == 0, "cannot link", path.c_str());
    }
#endif
}

// What lies beside the tree, by name.
std::set<std::string> BesideTheTree() {
    std::set<std::string> names;
    DIR *dir = opendir(scratch.base.c_str());
    Require(dir != nullptr, "cannot list the scratch folder");
    while (struct dirent *d = readdir(dir))
        if (std::strcmp(d->d_name, ".") && std::strcmp(d->d_name, "..")) names.insert(d->d_name);
    closedir(dir);
    return names;
}

// One run of the engine on the framed stream, with every check after it.
void RunOnce(const uint8_t *framed, size_t size) {
    WriteWhole(scratch.update, framed, size);
    MakeTree();
    guard.Start(scratch.update);
    Require(::chdir(scratch.tree.c_str()) == 0, "cannot enter the tree");
    SetOs(&guard);
    int status = Run();
    SetOs(nullptr);
    Require(::fchdir(scratch.home) == 0, "cannot return from the tree");

    char text[16];
    std::snprintf(text, sizeof text, "%d", status);
    Require(status == kStatusDone || status == kStatusAborted || status == kStatusFailed ||
                status == kStatusSomeFailed,
            "exit status out of range:", text);
    Require(guard.OpenHandles() == 0, "handles still open after the run");
    for (const auto &[id, name] : guard.Temps()) {
        std::string path = scratch.tree + "/" + name;
        Require(IdentityOf(path.c_str()) != id, "temporary file left behind:", name.c_str());
    }
#ifdef FUZZ_APPLIER_LINKS
    const std::set<std::string> expected = {"tree", "update.upd", "sentinel", "outside"};
    Require(DescribeOutside() == scratch.outsideBefore, "the directory outside the tree changed");
#else
    const std::set<std::string> expected = {"tree", "update.upd", "sentinel"};
#endif
    Require(BesideTheTree() == expected, "a name appeared or vanished beside the tree");
    struct stat info;
    Require(stat(scratch.sentinel.c_str(), &info) == 0 && info.st_ino == scratch.sentinelInfo.st_ino &&
                info.st_size == scratch.sentinelInfo.st_size &&
                info.st_mtim.tv_sec == scratch.sentinelInfo.st_mtim.tv_sec &&
                info.st_mtim.tv_nsec == scratch.sentinelInfo.st_mtim.tv_nsec,
            "the sentinel was touched");
    Require(ReadWhole(scratch.sentinel) == kSentinelText, "the sentinel's content changed");
    Require(ReadWhole(scratch.update) == std::string(reinterpret_cast<const char *>(framed), size),
            "the update file changed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SetUpScratch();
    std::atexit(TearDownScratch);
    __sanitizer_set_death_callback(TearDownScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::optional<std::vector<uint8_t>> framed = lh5::EncodeFramed({data, size});
    Require(framed.has_value(), "the encoder refused the layout");
    RunOnce(framed->data(), framed->size());

    if (size % 2 == 1) {
        std::vector<uint8_t> raw(data, data + size);
        if (size >= 8) {
            uint32_t promised = LoadU32(raw.data() + 4);
            if (promised > kRawOutputCap) StoreU32(raw.data() + 4, kRawOutputCap);
        }
        RunOnce(raw.data(), raw.size());
    }
    Require(RemoveTree(), "cannot remove the tree");
    return 0;
}
